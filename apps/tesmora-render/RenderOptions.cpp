// SPDX-License-Identifier: MIT
#include "RenderOptions.h"

#include "CommandLine.h"
#include "FramePattern.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace {

// Reads a whole number into T and refuses any value above T's maximum, such as 4294967296 for a
// std::uint32_t, so `out` is written only when the number fits; the option parsers then check
// their own lower and upper bounds on the stored value.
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
    // An empty word and a leading '+' are refused here, before from_chars, which takes neither;
    // strtod below would accept the sign.
    if (s.empty() || s.front() == '+')
        return false;
    // from_chars in its general format takes decimals and exponents such as 1e-3, and also the
    // words inf and nan, which the finiteness check at the end refuses.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Trailing characters refuse the word: "1.5x" stops at 'x' and fails, as does a leading space,
    // since from_chars skips no whitespace.
    if (end != s.data() + s.size())
        return false;
    // On out of range from_chars leaves `out` untouched, so strtod reads the same digits again:
    // "1e400" gives HUGE_VAL and is refused, "-1e400" gives -HUGE_VAL and fabs catches it, while
    // "1e-400" underflows to 0 or a denormal and is kept.
    if (ec == std::errc::result_out_of_range) {
        // from_chars does not say which way it ran out of range; strtod, on
        // the same digits, answers HUGE_VAL for too large.
        const double v = std::strtod(std::string(s).c_str(), nullptr);
        if (std::fabs(v) == HUGE_VAL)
            return false;
        out = v;
        return true;
    }
    // A clean parse still has to be finite: "inf" and "nan" parse without error and are refused
    // here.
    return ec == std::errc() && std::isfinite(out);
}

// A number within single precision's range; below its smallest it rounds to
// 0 or a denormal, as the kernels' own arithmetic would.
bool finiteFloat(std::string_view s, float& out)
{
    // Parsed as a double first, so float accepts the same spellings; "3.5e38" is finite as a
    // double but above FLT_MAX and refused, while "1e-50" passes and becomes 0 in the cast.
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
    // Each pass takes the text up to the next comma; `out` is filled as it goes, so on failure the
    // earlier entries may already be written.
    for (std::size_t i = 0; i < count; ++i) {
        const auto comma = s.find(',');
        // A comma must follow every number but the last: for count 2, "1" fails at i = 0 for lack
        // of a comma and "1,2,3" fails at i = 1 because a comma is still there. An empty piece, as
        // in "1,,2", fails in `parse`.
        if ((comma == std::string_view::npos) != (i + 1 == count))
            return false;
        if (!parse(s.substr(0, comma), out[i]))
            return false;
        // After the last number the rest is emptied rather than cut at npos + 1.
        s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    }
    return true;
}

// Two numbers separated by a comma, into a and b only if both are good.
template <class T, class Parse>
bool pair(std::string_view s, T& a, T& b, Parse parse)
{
    // Parsed into a local array so that a bad second number, as in "1,x", leaves `a` and `b` as
    // they were.
    T v[2];
    if (!list(s, v, 2, parse))
        return false;
    a = v[0];
    b = v[1];
    return true;
}

// The float pair comes first and short-circuits: a value beyond single precision, such as 1e39,0,
// is refused and neither pair changes. When the float parse succeeds, the double parse of the same
// text succeeds too, since finiteFloat already needed finiteReal to take each number.
bool parseC(std::string_view s, RenderOptions& o)
{
    return pair(s, o.cRe, o.cIm, finiteFloat) && pair(s, o.cReWide, o.cImWide, finiteReal);
}

// Besides the two doubles, the centre keeps its text exactly as written, "-0.75,0.1" giving
// "-0.75" and "0.1", so digits beyond double's precision survive for deep views.
bool parseCenter(std::string_view s, RenderOptions& o)
{
    if (!pair(s, o.centerX, o.centerY, finiteReal))
        return false;
    // The comma is there whenever `pair` succeeded, so splitting at it cannot miss.
    const auto comma = s.find(',');
    o.centerXText = s.substr(0, comma);
    o.centerYText = s.substr(comma + 1);
    return true;
}

// The zoom must be in (0, 1e300]: "0" and "-2" are refused, and "1e-400", which finiteReal turns
// into 0 by underflow, fails the > 0 test.
bool parseZoom(std::string_view s, RenderOptions& o) { return finiteReal(s, o.zoom) && o.zoom > 0 && o.zoom <= kMaxZoom; }

// Only an empty name is refused; whether the file can be written is not checked here.
bool parseCounts(std::string_view s, RenderOptions& o)
{
    if (s.empty())
        return false;
    o.counts = s;
    return true;
}

// Same bounds as --zoom; whether --zoom-to comes with --frames is checked in checkSequence.
bool parseZoomTo(std::string_view s, RenderOptions& o)
{
    return finiteReal(s, o.zoomTo) && o.zoomTo > 0 && o.zoomTo <= kMaxZoom;
}

// Zero frames is refused, so frames > 0 marks a sequence only when --frames was given.
bool parseFrames(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.frames) && o.frames >= 1 && o.frames <= kMaxFrames;
}

// "A:B", A < B; whether B is within the sequence is checked with --frames.
bool parseFrameRange(std::string_view s, RenderOptions& o)
{
    // "0:100" gives first 0 and last 100; "5:5", "7:3" and a word without a colon are refused.
    // Both ends are written only after both parse.
    const auto colon = s.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::uint32_t a = 0, b = 0;
    if (!wholeNumber(s.substr(0, colon), a) || !wholeNumber(s.substr(colon + 1), b) || a >= b)
        return false;
    o.first = a;
    o.last = b;
    return true;
}

// The four numbers go into the window in the order written: XMIN, XMAX, YMIN, YMAX.
bool parseWindow(std::string_view s, RenderOptions& o)
{
    double v[4];
    if (!list(s, v, 4, finiteReal))
        return false;
    o.window = PlaneWindow{v[0], v[1], v[2], v[3]};
    return true;
}

// 0 is refused on the command line; the field's default 0, one thread per processor, is reached
// only by leaving the option out.
bool parseThreads(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.threads) && o.threads >= 1 && o.threads <= kMaxThreads;
}

// Parsed into an int; 0 is no compression and 9 the most.
bool parseCompression(std::string_view s, RenderOptions& o)
{
    return wholeNumber(s, o.compression) && o.compression >= 0 && o.compression <= 9;
}

// The side limit kMaxSide is handed to parsePixelSize; width and height change only when it gives
// a size.
bool parseSize(std::string_view s, RenderOptions& o)
{
    const auto size = parsePixelSize(s, kMaxSide);
    if (!size)
        return false;
    o.width = size->width;
    o.height = size->height;
    return true;
}

// "auto" stores 0, which is also the default. The upper bound is INT32_MAX although the field is
// unsigned, so 2147483648 is refused.
bool parseMaxIter(std::string_view s, RenderOptions& o)
{
    if (s == "auto") {
        o.maxIter = 0;
        return true;
    }
    return wholeNumber(s, o.maxIter) && o.maxIter >= 1 && o.maxIter <= INT32_MAX;
}

// Only these two exact, lower-case words are accepted.
bool parseColouring(std::string_view s, RenderOptions& o)
{
    if (s == "continuous")
        o.colouring = Colouring::Continuous;
    else if (s == "bands")
        o.colouring = Colouring::Bands;
    else
        return false;
    return true;
}

// #rrggbb, six hexadecimal digits.
bool parseInterior(std::string_view s, RenderOptions& o)
{
    // Only "#" followed by six characters passes the length test; from_chars then reads those six
    // in base 16 and must consume them all, and a sign in first place is refused.
    if (s.size() != 7 || s.front() != '#')
        return false;
    std::uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), rgb, 16);
    if (ec != std::errc() || end != s.data() + s.size() || s[1] == '+' || s[1] == '-')
        return false;
    // "#1a2b3c" is stored shifted left by eight bits, as 0x1a2b3c00, with the low byte zero.
    o.interior = rgb << 8;
    return true;
}

// 1 to kMaxAa, that is 1 to 8 samples a side; resolveColouring refuses more than 1 with smooth,
// timed, --window and --stretch.
bool parseAa(std::string_view s, RenderOptions& o) { return wholeNumber(s, o.aa) && o.aa >= 1 && o.aa <= kMaxAa; }

bool parseMode(std::string_view s, RenderOptions& o)
{
    // Built once on first use; the keys are the exact words accepted, looked up case-sensitively.
    static const std::map<std::string_view, RenderMode> modes{
        {"block", RenderMode::Block}, {"scanline", RenderMode::ScanLine}, {"smooth", RenderMode::Smooth},
        {"guess", RenderMode::Guess}, {"timed", RenderMode::Timed}};
    const auto it = modes.find(s);
    if (it == modes.end())
        return false;
    o.mode = it->second;
    return true;
}

// Any value that fits a std::uint32_t, 0 included.
bool parseSeed(std::string_view s, RenderOptions& o) { return wholeNumber(s, o.seed); }

// A single file name or a frame pattern; which of the two it must be is settled in checkSequence.
bool parseOutput(std::string_view s, RenderOptions& o)
{
    if (s.empty())
        return false;
    o.output = s;
    return true;
}

// An option that takes a value, and how its value lands in the options.
struct ValueOption {
    // Its first name is the one parseRenderOptions looks the value up by.
    CommandOption option;
    // Writes the value into the options and gives false for a word it refuses, leaving the
    // option's own fields as they were.
    bool (*parse)(std::string_view, RenderOptions&);
};

// The one list of value options: it feeds both the command line's option set and the parsing loop,
// so a row added here is both accepted and parsed.
const std::vector<ValueOption>& valueOptions()
{
    static const std::vector<ValueOption> table{
        {{{"c"}, "RE,IM: two finite numbers separated by a comma, such as -0.8,0.156"}, parseC},
        {{{"size"}, "WIDTHxHEIGHT: whole numbers from 1 to 65536, such as 1920x1080"}, parseSize},
        {{{"max-iter"}, "auto, or a whole number from 1 to 2147483647"}, parseMaxIter},
        {{{"colouring"}, "one of continuous, bands"}, parseColouring},
        {{{"interior"}, "a colour #rrggbb, six hexadecimal digits, such as #000000"}, parseInterior},
        {{{"aa"}, "a whole number from 1 to 8"}, parseAa},
        {{{"mode"}, "one of block, scanline, smooth, guess, timed"}, parseMode},
        {{{"seed"}, "a whole number from 0 to 4294967295"}, parseSeed},
        {{{"output", "o"}, "a file name"}, parseOutput},
        {{{"center"}, "X,Y: two finite decimal numbers of any length separated by a comma, such as -0.75,0.1"},
         parseCenter},
        {{{"zoom"}, "a number greater than 0 and at most 1e300, such as 250"}, parseZoom},
        {{{"window"}, "XMIN,XMAX,YMIN,YMAX: four finite numbers separated by commas"}, parseWindow},
        {{{"frames"}, "a whole number from 1 to 1000000000"}, parseFrames},
        {{{"zoom-to"}, "a number greater than 0 and at most 1e300, such as 1e6"}, parseZoomTo},
        {{{"frame-range"}, "A:B, whole numbers with A < B, such as 0:100 (frames A to B-1)"}, parseFrameRange},
        {{{"threads"}, "a whole number from 1 to 256"}, parseThreads},
        {{{"compression"}, "a whole number from 0 (none) to 9 (smallest)"}, parseCompression},
        {{{"counts"}, "a file name"}, parseCounts},
    };
    return table;
}

std::vector<CommandOption> renderCommandOptions()
{
    // Switches have an empty description and take no value; the value options follow them.
    std::vector<CommandOption> options{{{"help", "h"}, ""}, {{"version"}, ""}, {{"stretch"}, ""}, {{"resume"}, ""}};
    for (const ValueOption& each : valueOptions())
        options.push_back(each.option);
    return options;
}

// The options of a zoom sequence go together, and only with a sequence.
void checkSequence(CommandLine& line, const RenderOptions& o)
{
    // --frames and --zoom-to must come together: --frames 10 alone is refused because it needs
    // --zoom-to, and --zoom-to alone because it needs --frames.
    const bool sequence = line.isSet("frames");
    if (sequence != line.isSet("zoom-to")) {
        line.fail(line.spelled(sequence ? "frames" : "zoom-to") + " needs " +
                  (sequence ? "--zoom-to Z" : "--frames N") + ": together they name a zoom sequence");
        return;
    }
    // --frame-range and --resume are refused without a sequence.
    for (const char* part : {"frame-range", "resume"})
        if (!sequence && line.isSet(part)) {
            line.fail(line.spelled(part) + " belongs to a zoom sequence; it needs --frames N and --zoom-to Z");
            return;
        }
    const char* accepted = "one %d, %Nd or %0Nd for the frame number (%% for a percent sign), such as zoom/f-%06d.png";
    // A single image's name that looks like a frame pattern is refused, so that a lone %d is not
    // written out literally by mistake.
    if (!sequence) {
        if (FramePattern::looksLikePattern(o.output))
            line.fail("bad value '" + o.output + "' for " + line.spelled("output") +
                      ": a pattern of frame names needs --frames N and --zoom-to Z; a single image's name writes "
                      "%% for a percent sign");
        return;
    }
    // A sequence needs -o given explicitly; the default julia.png is not accepted in its place.
    if (!line.isSet("output")) {
        line.fail(line.spelled("frames") + " needs -o with a pattern of frame names: " + accepted);
        return;
    }
    std::string why;
    if (!FramePattern::parse(o.output, why)) {
        line.fail("bad value '" + o.output + "' for " + line.spelled("output") + ": " + why +
                  "; with --frames it takes " + accepted);
        return;
    }
    // B may equal the frame count but not exceed it: with --frames 100, 0:100 is accepted and
    // 0:101 refused.
    if (line.isSet("frame-range") && o.last > o.frames)
        line.fail("bad value '" + *line.value("frame-range") + "' for " + line.spelled("frame-range") +
                  ": the sequence has " + std::to_string(o.frames) + " frames; expected A:B with A < B <= " +
                  std::to_string(o.frames));
}

// Continuous colouring and anti-aliasing sample the view on a lattice of
// square pixels around its centre; smooth and timed are the engine's own
// pictures, and --window and --stretch name rectangles whose pixels may not
// be square: those keep the banded colouring, and refuse what they cannot
// give.
void resolveColouring(CommandLine& line, RenderOptions& o)
{
    // Smooth and timed are the engine's own pictures; --window and --stretch name rectangles.
    // Either one forces bands below.
    const bool engineOnly = o.mode == RenderMode::Smooth || o.mode == RenderMode::Timed;
    const bool rectangle = line.isSet("window") || line.isSet("stretch");
    if (engineOnly || rectangle) {
        const std::string why = engineOnly ? line.spelled("mode") + " " + *line.value("mode")
                                           : line.spelled(line.isSet("window") ? "window" : "stretch");
        const char* what = engineOnly ? "colours by bands only" : "takes the banded colouring only";
        // Continuous colouring is refused only when asked for explicitly; when it is merely the
        // default, it is switched to bands at the end of this block.
        if (line.isSet("colouring") && o.colouring == Colouring::Continuous)
            return line.fail(why + " " + what + "; " + line.spelled("colouring") + " continuous needs " +
                             (engineOnly ? "block, scanline or guess" : "--center and --zoom"));
        if (line.isSet("interior"))
            return line.fail(why + " " + what + "; " + line.spelled("interior") + " needs continuous colouring");
        // aa 1 is the default and passes; any larger value is refused.
        if (o.aa > 1)
            return line.fail(why + " " + what + "; " + line.spelled("aa") + " " + std::to_string(o.aa) + " needs " +
                             (engineOnly ? "block, scanline or guess" : "--center and --zoom"));
        o.colouring = Colouring::Bands;
    }
    // Smooth and timed take 256 only when --max-iter is absent; "--max-iter auto" counts as given
    // and keeps 0.
    if (engineOnly && !line.isSet("max-iter"))
        o.maxIter = 256;
    // Also catches an explicit --colouring bands with --interior in block, scanline or guess mode,
    // which the block above does not reach.
    if (o.colouring == Colouring::Bands && line.isSet("interior"))
        line.fail(line.spelled("interior") + " needs continuous colouring; bands colour the inside black");
}

}  // namespace

std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions o;
    CommandLine line("tesmora-render", renderCommandOptions());
    // Values are parsed only when the command line itself parsed; each bad value is reported
    // through failValue with its option's name.
    if (line.parse(args)) {
        for (const ValueOption& each : valueOptions()) {
            const std::string& name = each.option.names.front();
            if (const auto text = line.value(name); text && !each.parse(*text, o))
                line.failValue(name, *text);
        }
    }
    // The switches are read even after a failure.
    o.help = line.isSet("help");
    o.version = line.isSet("version");
    o.stretch = line.isSet("stretch");
    o.resume = line.isSet("resume");
    // Each later check runs only while no failure is recorded, so it never reasons about options
    // already refused. The window check comes first, and checkSequence before resolveColouring.
    if (!line.failed() && line.isSet("window")) {
        for (const char* other : {"center", "zoom", "stretch", "frames", "zoom-to"})
            if (line.isSet(other))
                line.fail("--window names the whole view; it cannot be combined with " + line.spelled(other));
    }
    if (!line.failed())
        checkSequence(line, o);
    if (!line.failed())
        resolveColouring(line, o);
    // --counts needs the view given by --center and --zoom, so it cannot go with --window or
    // --stretch.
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
    // TESMORA_VERSION is pasted between the two literals, so it must expand to a string literal.
    return "tesmora-render " TESMORA_VERSION "\n" + std::string(kLicenceLine) + "\n";
}

std::string renderUsage()
{
    // The ranges and defaults given here (65536, 2147483647, 8, 1e300, 1000000000, 256) repeat the
    // k constants, the parsers' bounds and the RenderOptions defaults, and must change with them.
    return "Usage: tesmora-render [options]\n"
           "Writes an escape-time image of the Julia set of z^2 + c as a PNG file.\n"
           "\n"
           "  --c RE,IM          the parameter c (default -0.8,0.156)\n"
           "  --size WxH         image size in pixels, 1 to 65536 each (default 1920x1080)\n"
           "  --max-iter N       iteration limit, 1 to 2147483647, or auto (default): tried at\n"
           "                     256, 512, ... on a grid of probes over the view until doubling it\n"
           "                     changes fewer than 0.1% of them between inside and outside, at\n"
           "                     most 65536; the limit chosen goes to standard error. smooth and\n"
           "                     timed default to 256\n"
           "  --mode MODE        block: blocks of 16 x 16 pixels (default)\n"
           "                     scanline: row by row\n"
           "                     smooth: twice the samples across, blurred 3 x 3 into each pixel\n"
           "                     guess: solid guessing; a block whose corners and middle agree\n"
           "                            takes their colour, others are halved down to 4 x 4;\n"
           "                            faster where the picture has wide plain areas, and may\n"
           "                            miss a detail thinner than a block; in continuous\n"
           "                            colouring only blocks whose corners and middle are\n"
           "                            all inside are filled, with the interior colour\n"
           "                     timed: the timing view: blocks whose corners and middle agree\n"
           "                            are marked with one flat colour (count 320) instead of\n"
           "                            computed; prints the time the blocks took\n"
           "  --colouring C      continuous: a smooth gradient along the palette, no bands\n"
           "                     (default); bands: one colour per escape count, the set and the\n"
           "                     points that escape at once black. smooth, timed, --window and\n"
           "                     --stretch colour by bands only\n"
           "  --interior #rrggbb colour of the points that stay bounded, in continuous colouring\n"
           "                     (default #000000)\n"
           "  --aa N             anti-aliasing: N x N samples a pixel, averaged in linear light,\n"
           "                     1 to 8 (default 1); not with smooth, timed, --window, --stretch\n"
           "\n"
           "The view. By default pixels are square: the shorter side of the image spans 4 units\n"
           "of the plane around the centre, divided by the zoom, and the longer side extends.\n"
                      "  --center X,Y       the point of the plane at the image's middle, decimals of any\n"
           "                     length (default 0,0)\n"
           "  --zoom Z           magnification, greater than 0 and at most 1e300 (default 1;\n"
           "                     1000 shows 0.004 units across the shorter side)\n"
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
           "standard error names it when it is not single precision. The block, scanline and\n"
           "guess modes colour those samples as --colouring says; smooth, timed, --window and\n"
           "--stretch keep the engine's single precision, which turns blocky in views finer\n"
           "than it resolves (a line on standard error says so).\n"
           "\n"
           "Zoom sequences: N frames zooming geometrically from --zoom to Z about --center,\n"
           "frame k (from 0) at zoom ZOOM * (Z / ZOOM)^(k / (N - 1)), one PNG file each.\n"
           "  --frames N         the number of frames, 1 to 1000000000; -o then takes a pattern\n"
           "                     with one %d, %Nd or %0Nd for the frame number and %% for a\n"
           "                     percent sign, such as zoom/f-%06d.png (a width pads with\n"
           "                     zeros, as ffmpeg reads the pattern back)\n"
           "  --zoom-to Z        the last frame's zoom, greater than 0 and at most 1e300\n"
           "  --frame-range A:B  only frames A to B-1, each the very file the whole run\n"
           "                     writes: machines can share a sequence\n"
           "  --resume           skip frames whose file is there (a frame's file appears\n"
           "                     only once complete), and say how many\n"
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
           "arithmetic of a view computed as its counts need, the limit that auto chose\n"
           "(\"max-iter N\"), the smooth mode's line \"XW SPAN WIDTH\" (the window's width, the\n"
           "span of a sample row, the width in pixels), the timed mode's line \"Nanoseconds\n"
           "Taken: N\" (once a frame in a sequence), and, on a terminal, a progress line for\n"
           "renders that take more than a second, which counts the frames of a sequence.\n"
           "\n"
           "Options take one dash or two (-size 640x480), and a value as the next word or\n"
           "after '=' (--size=640x480); switches take no value. Exit status: 0 written, 1 the\n"
           "image could not be made or written, 2 bad command line, 128 + N ended by signal N\n"
           "(the file being written is removed; a sequence's complete frames stay).\n";
}
