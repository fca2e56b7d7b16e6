// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <charconv>
#include <cstdlib>

namespace {

// The name part of an option word: what follows its one or two dashes, up
// to '='.
std::string_view nameOf(std::string_view word)
{
    // For example, "--size=640x480" gives "size" and "-v" gives "v"; a single dash is taken as
    // well as two.
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    return word.substr(0, word.find('='));
}

// A lone "-" is not an option.
bool looksLikeOption(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

}  // namespace

std::optional<std::uint64_t> parseWholeNumber(std::string_view text)
{
    std::uint64_t value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    // Rejects trailing text ("12x") and values above 2^64 - 1, which from_chars reports as out of
    // range.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<PixelSize> parsePixelSize(std::string_view text, std::uint32_t maxSide)
{
    // The first x or X splits: "640x480" gives 640 and 480; "640x" fails on the empty height, and
    // "0x480" on width below 1.
    const auto cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    const auto width = parseWholeNumber(text.substr(0, cross));
    const auto height = parseWholeNumber(text.substr(cross + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > maxSide || *height > maxSide)
        return std::nullopt;
    return PixelSize{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
}

CommandLine::CommandLine(std::string program, std::vector<CommandOption> options)
    : program_(std::move(program)), options_(std::move(options)), given_(options_.size())
{
}

int CommandLine::optionOf(std::string_view word) const
{
    // Also used to decide whether the word after a value-taking option is its value.
    if (!looksLikeOption(word) || word == "--")
        return -1;
    const std::string_view name = nameOf(word);
    // The first option with any matching name wins; names are compared without dashes, so "-size"
    // and "--size" are the same.
    for (std::size_t i = 0; i < options_.size(); ++i)
        for (const std::string& each : options_[i].names)
            if (each == name)
                return static_cast<int>(i);
    return -1;
}

bool CommandLine::parse(const std::vector<std::string>& words)
{
    const std::string seeHelp = ": see " + program_ + " --help";
    bool positional = false;  // after "--" every word is an argument
    // Stops at the first failure; fail() keeps only the first message anyway.
    for (std::size_t i = 0; i < words.size() && !failed(); ++i) {
        const std::string_view word = words[i];
        if (!positional && word == "--") {
            positional = true;
            continue;
        }
        // No word is taken as an argument, even after "--": any such word fails.
        if (positional || !looksLikeOption(word)) {
            fail("unexpected argument '" + std::string(word) + "': " + program_ + " takes options only; see " +
                 program_ + " --help");
            break;
        }
        const int index = optionOf(word);
        const std::size_t equals = word.find('=');
        const std::string spelled(word.substr(0, equals));
        if (index < 0) {
            fail("unknown option '" + spelled + "'" + seeHelp);
            break;
        }
        const CommandOption& o = options_[static_cast<std::size_t>(index)];
        Given& g = given_[static_cast<std::size_t>(index)];
        // A repeated option overwrites the earlier position, spelling and value.
        g.position = static_cast<int>(i);
        g.spelled = spelled;
        g.value.clear();
        // An empty `accepted` marks a flag; otherwise the value comes after '=' or as the next
        // word.
        if (o.accepted.empty()) {
            if (equals != std::string_view::npos)
                fail(spelled + " takes no value, not '" + std::string(word.substr(equals + 1)) + "'");
        } else if (equals != std::string_view::npos) {
            g.value = word.substr(equals + 1);
        } else if (i + 1 == words.size() || optionOf(words[i + 1]) >= 0) {
            // An option where the value should be means the value was left
            // out; taking the option as the value would blame what follows.
            fail("option " + spelled + " needs a value: " + o.accepted);
        } else {
            // Consumes the next word: in "--size -3", "-3" is the value unless some option is
            // named "3".
            g.value = words[++i];
        }
    }
    return !failed();
}

const CommandOption& CommandLine::option(std::string_view name) const
{
    // Only each option's first name is looked up here.
    for (const CommandOption& o : options_)
        if (o.names.front() == name)
            return o;
    // A name the program did not declare is a mistake in the program.
    std::abort();
}

const CommandLine::Given& CommandLine::given(std::string_view name) const
{
    // given_ runs parallel to options_, so the option's offset in options_ is its index.
    return given_[static_cast<std::size_t>(&option(name) - options_.data())];
}

bool CommandLine::isSet(std::string_view name) const { return given(name).position >= 0; }

std::optional<std::string> CommandLine::value(std::string_view name) const
{
    const Given& g = given(name);
    if (g.position < 0)
        return std::nullopt;
    return g.value;
}

int CommandLine::position(std::string_view name) const { return given(name).position; }

std::string CommandLine::spelled(std::string_view name) const
{
    const Given& g = given(name);
    // An option not given is named by its first name with two dashes.
    return g.position >= 0 ? g.spelled : "--" + std::string(name);
}

std::optional<std::uint64_t> CommandLine::wholeNumber(std::string_view name, std::uint64_t low, std::uint64_t high)
{
    const std::optional<std::string> text = value(name);
    if (!text)
        return std::nullopt;
    const std::optional<std::uint64_t> number = parseWholeNumber(*text);
    // An absent option gives nullopt with no error; a bad or out-of-range value gives nullopt and
    // records an error, which failed() tells apart.
    if (!number || *number < low || *number > high) {
        failValue(name, *text);
        return std::nullopt;
    }
    return number;
}

void CommandLine::fail(std::string message)
{
    // Only the first error is kept; later ones are dropped.
    if (error_.empty())
        error_ = std::move(message);
}

void CommandLine::failValue(std::string_view name, std::string_view text)
{
    // The message quotes the option as the user spelled it, or its long name when it was not
    // given.
    fail("bad value '" + std::string(text) + "' for " + spelled(name) + ": expected " + option(name).accepted);
}
