// SPDX-License-Identifier: MIT
#include "HostOptions.h"

#include <charconv>
#include <limits>

namespace {

constexpr int kMaxSide = 8192;
constexpr std::uint32_t kMaxFrames = 100'000'000;

std::optional<std::uint64_t> parseUnsigned(const std::string& text, int base)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

struct Parser {
    const std::vector<std::string>& arguments;
    std::size_t next = 0;
    std::string error;

    bool fail(std::string message)
    {
        if (error.empty())
            error = std::move(message);
        return false;
    }

    // The value of an option given as "--name value" or "--name=value".
    std::optional<std::string> valueOf(const std::string& name, std::optional<std::string> inlineValue)
    {
        if (inlineValue)
            return inlineValue;
        if (next >= arguments.size()) {
            fail("option " + name + " needs a value");
            return std::nullopt;
        }
        return arguments[next++];
    }

    std::optional<std::uint32_t> number(const std::string& name, const std::string& text, std::uint64_t low,
                                        std::uint64_t high, const char* accepted)
    {
        auto value = parseUnsigned(text, 10);
        if (!value || *value < low || *value > high) {
            fail("bad value '" + text + "' for " + name + ": expected " + accepted);
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(*value);
    }
};

bool parseSize(const std::string& text, int* width, int* height)
{
    const auto cross = text.find_first_of("xX");
    if (cross == std::string::npos)
        return false;
    auto w = parseUnsigned(text.substr(0, cross), 10);
    auto h = parseUnsigned(text.substr(cross + 1), 10);
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide)
        return false;
    *width = static_cast<int>(*w);
    *height = static_cast<int>(*h);
    return true;
}

}  // namespace

std::optional<std::uint64_t> parseWindowId(const std::string& text)
{
    std::optional<std::uint64_t> id;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        id = parseUnsigned(text.substr(2), 16);
    else
        id = parseUnsigned(text, 10);
    // X11 ids are 29 bits; 0 is no window at all.
    if (!id || *id == 0 || *id > 0x1fffffffu)
        return std::nullopt;
    return id;
}

ParseResult parseHostOptions(const std::vector<std::string>& arguments, const char* environmentWindow)
{
    ParseResult result;
    HostOptions& o = result.options;
    Parser p{arguments, 0, {}};
    bool fullscreen = false, root = false, record = false, configure = false, help = false, version = false;
    bool settingsGiven = false, displayOnlyGiven = false;
    std::optional<std::uint64_t> windowId;
    bool everyGiven = false;

    while (p.next < arguments.size() && p.error.empty()) {
        std::string argument = arguments[p.next++];
        std::optional<std::string> inlineValue;
        if (argument.rfind("--", 0) == 0) {
            const auto equals = argument.find('=');
            if (equals != std::string::npos) {
                inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
        }
        // xscreensaver spells its options with one dash or two.
        std::string name = argument;
        if (name.rfind("--", 0) != 0 && name.rfind("-", 0) == 0 && name.size() > 2)
            name = "-" + name;

        const IntegerSetting* setting = nullptr;
        for (const IntegerSetting& each : kIntegerSettings)
            if (name.size() > 2 && std::string_view(name).substr(2) == each.option)
                setting = &each;

        if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (setting) {
            auto text = p.valueOf(argument, inlineValue);
            if (!text)
                break;
            const std::optional<std::int32_t> value = setting->parse(*text);
            if (!value)
                p.fail("bad value '" + *text + "' for " + argument + ": expected " + setting->accepted());
            o.settings[static_cast<std::size_t>(setting - kIntegerSettings.data())] = value;
            settingsGiven = true;
        } else if (name == "--fps") {
            o.fps = true;
            displayOnlyGiven = true;
        } else if (name == "--delay") {
            auto text = p.valueOf(argument, inlineValue);
            if (text)
                o.delayMicroseconds = p.number(argument, *text, 0, kMaxDelayMicroseconds,
                                               "a whole number of microseconds from 0 to 10000000");
            displayOnlyGiven = true;
        } else if (name == "--renderer") {
            auto text = p.valueOf(argument, inlineValue);
            if (!text)
                break;
            if (*text == "auto")
                o.renderer = PictureRenderer::Auto;
            else if (*text == "gl")
                o.renderer = PictureRenderer::GL;
            else if (*text == "cpu")
                o.renderer = PictureRenderer::Memory;
            else
                p.fail("bad value '" + *text + "' for " + argument + ": expected auto, gl or cpu");
        } else if (name == "--fullscreen") {
            fullscreen = true;
        } else if (name == "--root") {
            root = true;
        } else if (name == "--configure") {
            configure = true;
        } else if (name == "--window-id") {
            auto text = p.valueOf(argument, inlineValue);
            if (!text)
                break;
            windowId = parseWindowId(*text);
            if (!windowId)
                p.fail("bad window id '" + *text + "' for " + argument +
                       ": expected a decimal number or 0x followed by hex digits");
        } else if (name == "--record") {
            auto text = p.valueOf(argument, inlineValue);
            if (!text)
                break;
            if (text->empty())
                p.fail("--record needs a directory name");
            record = true;
            o.recordDirectory = *text;
        } else if (name == "--frames") {
            auto text = p.valueOf(argument, inlineValue);
            if (text)
                o.frames = p.number(argument, *text, 1, kMaxFrames, "a whole number from 1 to 100000000");
        } else if (name == "--every") {
            auto text = p.valueOf(argument, inlineValue);
            if (text) {
                auto every = p.number(argument, *text, 1, kMaxFrames, "a whole number from 1 to 100000000");
                if (every)
                    o.every = *every;
                everyGiven = true;
            }
        } else if (name == "--size") {
            auto text = p.valueOf(argument, inlineValue);
            if (text && !parseSize(*text, &o.width, &o.height))
                p.fail("bad size '" + *text + "' for --size: expected WIDTHxHEIGHT, each from 1 to " +
                       std::to_string(kMaxSide));
            o.sizeGiven = true;
        } else if (name == "--seed") {
            auto text = p.valueOf(argument, inlineValue);
            if (text)
                o.seed = p.number(argument, *text, 0, std::numeric_limits<std::uint32_t>::max(),
                                  "a whole number from 0 to 4294967295");
        } else {
            p.fail("unknown option '" + argument + "': see tesmora --help");
        }
    }
    if (!p.error.empty()) {
        result.error = p.error;
        return result;
    }

    if (help) {
        o.mode = HostOptions::Mode::Help;
        return result;
    }
    if (version) {
        o.mode = HostOptions::Mode::Version;
        return result;
    }
    const bool hack = root || windowId.has_value();
    const int modes = int(fullscreen) + int(hack) + int(record) + int(configure);
    if (modes > 1) {
        result.error = "conflicting options: choose one of --fullscreen, --root/--window-id, --record, --configure";
        return result;
    }
    if (record && displayOnlyGiven) {
        result.error = "--fps and --delay apply to the display modes, not to --record";
        return result;
    }
    if (configure && settingsGiven) {
        result.error = "--configure edits the stored settings; options that set them for one run do not go with it";
        return result;
    }
    if (record) {
        o.mode = HostOptions::Mode::Record;
        if (!o.frames) {
            result.error = "--record needs --frames N, a whole number from 1 to 100000000";
            return result;
        }
        return result;
    }
    if (everyGiven) {
        result.error = "--every applies only to --record DIR --frames N";
        return result;
    }
    if (configure) {
        o.mode = HostOptions::Mode::Configure;
        return result;
    }
    if (fullscreen) {
        o.mode = HostOptions::Mode::Fullscreen;
        return result;
    }
    if (hack || (environmentWindow && *environmentWindow)) {
        o.mode = HostOptions::Mode::Hack;
        if (windowId) {
            o.windowId = windowId;
        } else if (environmentWindow && *environmentWindow) {
            o.windowId = parseWindowId(environmentWindow);
            if (!o.windowId)
                result.error = std::string("bad window id '") + environmentWindow +
                               "' in XSCREENSAVER_WINDOW: expected a decimal number or 0x followed by hex digits";
        }
        return result;
    }
    o.mode = HostOptions::Mode::Window;
    return result;
}

namespace {

// "  --option ARG" padded to the column where the help texts start.
std::string usageLine(const std::string& option, const std::string& text)
{
    constexpr std::size_t kColumn = 25;
    std::string line = "  " + option;
    line += line.size() < kColumn - 1 ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
    return line + text + "\n";
}

std::string settingsUsage()
{
    std::string text;
    for (const IntegerSetting& setting : kIntegerSettings) {
        std::string argument, what;
        if (setting.isChoice()) {
            std::string defaultName;
            for (std::size_t i = 0; i < setting.choices.size(); ++i) {
                argument += (i ? "|" : "") + std::string(setting.choices[i].name);
                if (setting.choices[i].value == setting.defaultValue)
                    defaultName = setting.choices[i].name;
            }
            what = std::string(setting.label) + " (default " + defaultName + ")";
        } else {
            argument = "N";
            what = std::string(setting.label) + ", " + std::to_string(setting.minimum) + " to " +
                   std::to_string(setting.maximum) + (setting.units.empty() ? "" : " " + std::string(setting.units)) +
                   " (default " + std::to_string(setting.defaultValue) + ")";
        }
        text += usageLine("--" + std::string(setting.option) + " " + argument, what);
    }
    return text;
}

}  // namespace

const char* hostVersion() { return "tesmora " TESMORA_VERSION; }

std::string hostUsage()
{
    return R"(Usage: tesmora [OPTION]...
The Julia set of a parameter c that walks a closed path, drawn frame by frame.

Modes (choose one; the default is a resizable window):
  --fullscreen           one view on every screen; the first key press, mouse
                         click or mouse movement ends the program
  -root, --root          draw into the window named by XSCREENSAVER_WINDOW,
                         or into the root window when it is unset
  -window-id ID, --window-id ID
                         draw into the existing X11 window ID (decimal or 0x
                         hex) and follow its size; XSCREENSAVER_WINDOW set in
                         the environment does the same
  --record DIR --frames N [--size WxH] [--every K]
                         draw N frames off-screen (no display needed) and
                         write the K-th, 2K-th, ... frame (K defaults to 1)
                         as DIR/tesmora-NNNNNN.png, NNNNNN being the frame
                         number counted from 0; prints what the frame step
                         took
  --configure            open the settings dialog over a preview that
                         follows it; exit status 0 when OK saved the
                         settings, 1 otherwise
  -h, --help             show this text
  --version              show the version

Settings for this run only (the stored settings stay as they are, and those
not given here hold):
)" + settingsUsage() +
           R"(
Options:
  --fps                  show the frames per second and the CPU load in a
                         corner
  --renderer auto|gl|cpu where the picture is drawn: cpu in the program's
                         own memory, gl by OpenGL; auto (the default) takes
                         gl on a graphics card and cpu where OpenGL is a
                         software rasteriser or missing; --record takes cpu
                         unless gl is given
  --delay MICROSECONDS   time between frames, 0 to 10000000 (default 22222,
                         1/45 s)
  --seed N               seed the random numbers with N (0 to 4294967295) so
                         that a run can be repeated; by default the clock
  --size WxH             window or picture size, each side 1 to 8192
                         (default 800x600)
  --frames N             in a window: end after N frames
Options take one dash or two (-trail-length 40), and --name=value.

In the window, press s or use the context menu's "Settings..." to change the
trails and the path; Esc or q ends the program. Settings live in
$XDG_CONFIG_HOME/Tesmora.ini (usually ~/.config/Tesmora.ini).

Bad options end the program with status 2 before anything is written.
)";
}
