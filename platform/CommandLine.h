// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One option of a program's command line.
struct CommandOption {
    // Its names without dashes; the first is the one help and messages use.
    std::vector<std::string> names;
    // What its value may be, for messages ("a whole number from 1 to 1000");
    // empty for a switch, which takes no value.
    std::string accepted;
};

// The command line of both programs, read one way, so that they agree on
// every form: each option takes one dash or two (-trail-length 40, as
// xscreensaver writes them, or --trail-length 40), a value follows as the
// next word or after '=', a switch takes no value (--fullscreen=no is
// refused), a later value replaces an earlier one, and a word that is no
// option is refused. Every problem is one line that names the word and what
// is accepted.
//
// Values are the bytes of the words as given. Qt's QCommandLineParser reads
// the same grammar, but through UTF-16: a file name that is not UTF-8
// ("caf\xe9.png") would come back as another name.
class CommandLine {
public:
    CommandLine(std::string program, std::vector<CommandOption> options);

    // Reads the words after the program's name. False when one of them is no
    // option of the program, when a switch is given a value or when an
    // option's value is missing; error() then names it.
    bool parse(const std::vector<std::string>& words);

    bool isSet(std::string_view name) const;
    // The value given last; nothing when the option was not given.
    std::optional<std::string> value(std::string_view name) const;
    // Where the option was given last, counted in words; -1 when it was not.
    int position(std::string_view name) const;
    // How the option was written where it was given last ("-trail-length"),
    // for messages; "--name" when it was not given.
    std::string spelled(std::string_view name) const;

    // A whole number from low to high in decimal digits alone; nothing when
    // the option was not given or its value is bad, which fails().
    std::optional<std::uint64_t> wholeNumber(std::string_view name, std::uint64_t low, std::uint64_t high);

    // Keeps the first problem: the one the user meets first.
    void fail(std::string message);
    // "bad value 'TEXT' for -name: expected ACCEPTED", with the option's own
    // accepted text.
    void failValue(std::string_view name, std::string_view text);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    // Where each option was given last: the word, and its value's bytes.
    struct Given {
        int position = -1;
        std::string spelled;
        std::string value;
    };

    const CommandOption& option(std::string_view name) const;
    const Given& given(std::string_view name) const;
    // The option the word names ("-name", "--name", "--name=value"), or -1.
    int optionOf(std::string_view word) const;

    std::string program_;
    std::vector<CommandOption> options_;
    std::vector<Given> given_;
    std::string error_;
};

// A whole number in decimal digits alone (no sign, no space), if it fits.
std::optional<std::uint64_t> parseWholeNumber(std::string_view text);

// "WIDTHxHEIGHT" (or "WIDTHXHEIGHT"), each a whole number from 1 to maxSide.
struct PixelSize {
    std::uint32_t width;
    std::uint32_t height;
};
std::optional<PixelSize> parsePixelSize(std::string_view text, std::uint32_t maxSide);

// The licence line that both programs' --version prints under their name.
inline constexpr std::string_view kLicenceLine =
    "MIT licence: you may use, copy, change and pass it on freely; it comes with no warranty.";
