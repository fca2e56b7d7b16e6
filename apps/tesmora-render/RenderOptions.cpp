// SPDX-License-Identifier: MIT
#include "RenderOptions.h"

#include <charconv>
#include <cmath>
#include <map>

namespace {

template <class T>
bool wholeNumber(std::string_view s, T& out)
{
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool finiteFloat(std::string_view s, float& out)
{
    if (s.empty() || s.front() == '+')
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool parseC(std::string_view s, RenderOptions& o)
{
    const auto comma = s.find(',');
    return comma != std::string_view::npos && finiteFloat(s.substr(0, comma), o.cRe) &&
           finiteFloat(s.substr(comma + 1), o.cIm);
}

bool parseSize(std::string_view s, RenderOptions& o)
{
    const auto x = s.find('x');
    return x != std::string_view::npos && wholeNumber(s.substr(0, x), o.width) &&
           wholeNumber(s.substr(x + 1), o.height) && o.width >= 1 && o.width <= kMaxSide && o.height >= 1 &&
           o.height <= kMaxSide;
}

bool parseMaxIter(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.maxIter) && o.maxIter >= 1 && o.maxIter <= INT32_MAX;
}

bool parseMode(std::string_view s, RenderOptions& o)
{
    static const std::map<std::string_view, RenderMode> modes{
        {"block", RenderMode::Block}, {"scanline", RenderMode::ScanLine}, {"smooth", RenderMode::Smooth},
        {"timed", RenderMode::Timed}};
    const auto it = modes.find(s);
    if (it == modes.end())
        return false;
    o.mode = it->second;
    return true;
}

bool parseSeed(std::string_view s, RenderOptions& o) { return wholeNumber(s, o.seed); }

bool parseOutput(std::string_view s, RenderOptions& o)
{
    if (s.empty())
        return false;
    o.output = s;
    return true;
}

struct Option {
    bool (*parse)(std::string_view, RenderOptions&);
    const char* accepted;
};

const std::map<std::string_view, Option>& options()
{
    static const std::map<std::string_view, Option> table{
        {"--c", {parseC, "RE,IM: two finite numbers separated by a comma, such as -0.8,0.156"}},
        {"--size", {parseSize, "WIDTHxHEIGHT: whole numbers from 1 to 16384, such as 1920x1080"}},
        {"--max-iter", {parseMaxIter, "a whole number from 1 to 2147483647"}},
        {"--mode", {parseMode, "one of block, scanline, smooth, timed"}},
        {"--seed", {parseSeed, "a whole number from 0 to 4294967295"}},
        {"-o", {parseOutput, "a file name"}},
        {"--output", {parseOutput, "a file name"}},
    };
    return table;
}

// Whether a word is an option of this program, with or without "=value".
bool isOption(std::string_view word)
{
    if (word == "--help" || word == "-h")
        return true;
    if (word.starts_with("--"))
        word = word.substr(0, word.find('='));
    return options().contains(word);
}

}  // namespace

std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const auto it = options().find(name);
        if (it == options().end()) {
            error = "unknown option '" + std::string(arg) + "'; accepted: --c, --size, --max-iter, --mode, --seed, "
                    "-o/--output, --help";
            return std::nullopt;
        }
        if (!value) {
            // An option where the value should be means the value was left
            // out; taking the option as the value would blame what follows.
            if (i + 1 == args.size() || isOption(args[i + 1])) {
                error = std::string(name) + " needs a value: " + it->second.accepted;
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!it->second.parse(*value, o)) {
            error = "bad " + std::string(name) + " '" + std::string(*value) + "': expected " + it->second.accepted;
            return std::nullopt;
        }
    }
    return o;
}

std::string renderUsage()
{
    return "Usage: tesmora-render [options]\n"
           "Writes an escape-time image of the Julia set of z^2 + c as a PNG file.\n"
           "\n"
           "  --c RE,IM          the parameter c (default -0.8,0.156)\n"
           "  --size WxH         image size in pixels, 1 to 16384 each (default 1920x1080)\n"
           "  --max-iter N       iteration limit, 1 to 2147483647 (default 256)\n"
           "  --mode MODE        block: blocks of 16 x 16 pixels (default)\n"
           "                     scanline: row by row\n"
           "                     smooth: twice the samples across, blurred 3 x 3 into each pixel\n"
           "                     timed: blocks whose corners and middle agree are filled, not\n"
           "                            computed; prints the time taken\n"
           "  --seed S           seed of the random palette, 0 to 4294967295 (default 1)\n"
           "  -o, --output FILE  where to write the PNG image (default julia.png)\n"
           "  -h, --help         show this help and exit\n"
           "\n"
           "Options also take the form --name=value. Exit status: 0 written, 1 the image could\n"
           "not be made or written, 2 bad command line.\n";
}
