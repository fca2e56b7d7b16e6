// SPDX-License-Identifier: MIT
#include "RenderOptions.h"

#include "CommandLine.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace {

template <class T>
bool wholeNumber(std::string_view s, T& out)
{
    const auto value = parseWholeNumber(s);
    if (!value || *value > std::numeric_limits<T>::max())
        return false;
    out = static_cast<T>(*value);
    return true;
}

// A decimal number. One too small for a double is 0 (it underflows, as any
// number does that the arithmetic cannot hold so small); one too large, an
// infinity or NaN is refused.
bool finiteReal(std::string_view s, double& out)
{
    if (s.empty() || s.front() == '+')
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (end != s.data() + s.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // from_chars does not say which way it ran out of range; strtod, on
        // the same digits, answers HUGE_VAL for too large.
        const double v = std::strtod(std::string(s).c_str(), nullptr);
        if (std::fabs(v) == HUGE_VAL)
            return false;
        out = v;
        return true;
    }
    return ec == std::errc() && std::isfinite(out);
}

// A number within single precision's range; below its smallest it rounds to
// 0 or a denormal, as the kernels' own arithmetic would.
bool finiteFloat(std::string_view s, float& out)
{
    double v = 0;
    if (!finiteReal(s, v) || std::fabs(v) > FLT_MAX)
        return false;
    out = static_cast<float>(v);
    return std::isfinite(out);
}

// Numbers separated by commas, exactly `count` of them.
template <class T, class Parse>
bool list(std::string_view s, T* out, std::size_t count, Parse parse)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto comma = s.find(',');
        if ((comma == std::string_view::npos) != (i + 1 == count))
            return false;
        if (!parse(s.substr(0, comma), out[i]))
            return false;
        s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    }
    return true;
}

// Two numbers separated by a comma, into a and b only if both are good.
template <class T, class Parse>
bool pair(std::string_view s, T& a, T& b, Parse parse)
{
    T v[2];
    if (!list(s, v, 2, parse))
        return false;
    a = v[0];
    b = v[1];
    return true;
}

bool parseC(std::string_view s, RenderOptions& o)
{
    return pair(s, o.cRe, o.cIm, finiteFloat) && pair(s, o.cReWide, o.cImWide, finiteReal);
}

bool parseCenter(std::string_view s, RenderOptions& o)
{
    if (!pair(s, o.centerX, o.centerY, finiteReal))
        return false;
    const auto comma = s.find(',');
    o.centerXText = s.substr(0, comma);
    o.centerYText = s.substr(comma + 1);
    return true;
}

bool parseZoom(std::string_view s, RenderOptions& o) { return finiteReal(s, o.zoom) && o.zoom > 0 && o.zoom <= kMaxZoom; }

bool parseCounts(std::string_view s, RenderOptions& o)
{
    if (s.empty())
        return false;
    o.counts = s;
    return true;
}

bool parseWindow(std::string_view s, RenderOptions& o)
{
    double v[4];
    if (!list(s, v, 4, finiteReal))
        return false;
    o.window = PlaneWindow{v[0], v[1], v[2], v[3]};
    return true;
}

bool parseThreads(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.threads) && o.threads >= 1 && o.threads <= kMaxThreads;
}

bool parseCompression(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.compression) && o.compression >= 0 && o.compression <= 9;
}

bool parseSize(std::string_view s, RenderOptions& o)
{
    const auto size = parsePixelSize(s, kMaxSide);
    if (!size)
        return false;
    o.width = size->width;
    o.height = size->height;
    return true;
}

bool parseMaxIter(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.maxIter) && o.maxIter >= 1 && o.maxIter <= INT32_MAX;
}

bool parseMode(std::string_view s, RenderOptions& o)
{
    static const std::map<std::string_view, RenderMode> modes{
        {"block", RenderMode::Block}, {"scanline", RenderMode::ScanLine}, {"smooth", RenderMode::Smooth},
        {"guess", RenderMode::Guess}, {"timed", RenderMode::Timed}};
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

// An option that takes a value, and how its value lands in the options.
struct ValueOption {
    CommandOption option;
    bool (*parse)(std::string_view, RenderOptions&);
};

const std::vector<ValueOption>& valueOptions()
{
    static const std::vector<ValueOption> table{
        {{{"c"}, "RE,IM: two finite numbers separated by a comma, such as -0.8,0.156"}, parseC},
        {{{"size"}, "WIDTHxHEIGHT: whole numbers from 1 to 65536, such as 1920x1080"}, parseSize},
        {{{"max-iter"}, "a whole number from 1 to 2147483647"}, parseMaxIter},
        {{{"mode"}, "one of block, scanline, smooth, guess, timed"}, parseMode},
        {{{"seed"}, "a whole number from 0 to 4294967295"}, parseSeed},
        {{{"output", "o"}, "a file name"}, parseOutput},
        {{{"center"}, "X,Y: two finite decimal numbers of any length separated by a comma, such as -0.75,0.1"},
         parseCenter},
        {{{"zoom"}, "a number greater than 0 and at most 1e300, such as 250"}, parseZoom},
        {{{"window"}, "XMIN,XMAX,YMIN,YMAX: four finite numbers separated by commas"}, parseWindow},
        {{{"threads"}, "a whole number from 1 to 256"}, parseThreads},
        {{{"compression"}, "a whole number from 0 (none) to 9 (smallest)"}, parseCompression},
        {{{"counts"}, "a file name"}, parseCounts},
    };
    return table;
}

std::vector<CommandOption> renderCommandOptions()
{
    std::vector<CommandOption> options{{{"help", "h"}, ""}, {{"version"}, ""}, {{"stretch"}, ""}};
    for (const ValueOption& each : valueOptions())
        options.push_back(each.option);
    return options;
}

}  // namespace

std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions o;
    CommandLine line("tesmora-render", renderCommandOptions());
    if (line.parse(args)) {
        for (const ValueOption& each : valueOptions()) {
            const std::string& name = each.option.names.front();
            if (const auto text = line.value(name); text && !each.parse(*text, o))
                line.failValue(name, *text);
        }
    }
    o.help = line.isSet("help");
    o.version = line.isSet("version");
    o.stretch = line.isSet("stretch");
    if (!line.failed() && line.isSet("window")) {
        for (const char* other : {"center", "zoom", "stretch"})
            if (line.isSet(other))
                line.fail("--window names the whole view; it cannot be combined with " + line.spelled(other));
    }
    if (!line.failed() && line.isSet("counts")) {
        for (const char* other : {"window", "stretch"})
            if (line.isSet(other))
                line.fail("--counts takes the view of --center and --zoom; it cannot be combined with " +
                          line.spelled(other));
    }
    if (line.failed()) {
        error = line.error();
        return std::nullopt;
    }
    return o;
}

std::string renderVersion()
{
    return "tesmora-render " TESMORA_VERSION "\n" + std::string(kLicenceLine) + "\n";
}

std::string renderUsage()
{
    return "Usage: tesmora-render [options]\n"
           "Writes an escape-time image of the Julia set of z^2 + c as a PNG file.\n"
           "\n"
           "  --c RE,IM          the parameter c (default -0.8,0.156)\n"
           "  --size WxH         image size in pixels, 1 to 65536 each (default 1920x1080)\n"
           "  --max-iter N       iteration limit, 1 to 2147483647 (default 256)\n"
           "  --mode MODE        block: blocks of 16 x 16 pixels (default)\n"
           "                     scanline: row by row\n"
           "                     smooth: twice the samples across, blurred 3 x 3 into each pixel\n"
           "                     guess: solid guessing; a block whose corners and middle agree\n"
           "                            takes their colour, others are halved down to 4 x 4;\n"
           "                            faster where the picture has wide plain areas, and may\n"
           "                            miss a detail thinner than a block\n"
           "                     timed: the timing view: blocks whose corners and middle agree\n"
           "                            are marked with one flat colour (count 320) instead of\n"
           "                            computed; prints the time the blocks took\n"
           "\n"
           "The view. By default pixels are square: the shorter side of the image spans 4 units\n"
           "of the plane around the centre, divided by the zoom, and the longer side extends.\n"
           "  --center X,Y       the point of the plane at the image's middle (default 0,0)\n"
           "  --zoom Z           magnification, greater than 0 (default 1; 1000 shows 0.004 units\n"
           "                     across the shorter side)\n"
           "  --stretch          both sides span 4 units / zoom, whatever the image's shape\n"
           "                     (pixels are square only in a square image)\n"
           "  --window XMIN,XMAX,YMIN,YMAX\n"
           "                     exactly this rectangle of the plane, stretched to the image;\n"
           "                     not with --center, --zoom or --stretch\n"
           "  --counts FILE      also write each pixel's escape count (the index from 0 of the first\n"
           "                     iteration with |z|^2 > 4, 0 when bounded) to FILE: raw little-\n"
           "                     endian 32-bit words, row by row from the top\n"
           "With --center and --zoom the arithmetic follows what the view needs: single precision\n"
           "where it gets the counts right, double precision beyond, and past double's reach\n"
           "offsets from one orbit computed to as many digits as the zoom asks; a line on\n"
           "standard error says which. The block, scanline and guess modes then colour those\n"
           "counts; smooth, timed, --window and --stretch keep single precision, which turns\n"
           "blocky in views finer than it resolves (a line on standard error says so).\n"
           "\n"
           "  --threads N        threads to render and compress with, 1 to 256 (default: one per\n"
           "                     processor); the image is the same for any number\n"
           "  --compression L    PNG compression level, 0 (none) to 9 (smallest, slowest)\n"
           "                     (default 1: on these pictures level 6 takes about twice as\n"
           "                     long for files 2 to 10% smaller)\n"
           "  --seed S           seed of the random palette, 0 to 4294967295 (default 1)\n"
           "  -o, --output FILE  where to write the PNG image (default julia.png); a file there\n"
           "                     is replaced only once the new image is complete\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and the licence, and exit\n"
           "\n"
           "Standard output stays empty. Standard error carries any error or warning, the\n"
           "arithmetic of a view computed as its counts need, the\n"
           "smooth mode's line \"XW SPAN WIDTH\" (the window's width, the span of a sample row,\n"
           "the width in pixels), the timed mode's line \"Nanoseconds Taken: N\", and, on a\n"
           "terminal, a progress line for renders that take more than a second.\n"
           "\n"
           "Options take one dash or two (-size 640x480), and a value as the next word or\n"
           "after '=' (--size=640x480); switches take no value. Exit status: 0 written, 1 the\n"
           "image could not be made or written, 2 bad command line, 128 + N ended by signal N\n"
           "(the file being written is removed).\n";
}
