// SPDX-License-Identifier: MIT
#include "HostOptions.h"

#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace {

// The largest width and the largest height --size accepts, in pixels; each side is checked on its
// own.
constexpr std::uint32_t kMaxSide = 8192;
// The upper bound shared by --frames and --every.
constexpr std::uint32_t kMaxFrames = 100'000'000;
// X11 resource ids have 29 bits; 0 is no window at all.
constexpr std::uint64_t kMaxWindowId = 0x1fffffff;
// Shared by the --window-id option's entry and the XSCREENSAVER_WINDOW error, so both describe the
// same range.
constexpr const char* kWindowIdAccepted =
    "a window id from 1 to 0x1fffffff, in decimal or as 0x followed by hex digits";

// The table CommandLine parses against: each entry holds an option's names and a description of
// the value it takes, empty for the options used here only as switches. The integer settings and
// run switches are appended from their tables, so a new table entry becomes an option with no
// change here.
std::vector<CommandOption> hostOptions()
{
    std::vector<CommandOption> options{
        {{"help", "h"}, ""},
        {{"version"}, ""},
        {{"fullscreen"}, ""},
        {{"root"}, ""},
        {{"window"}, ""},
        {{"window-id"}, kWindowIdAccepted},
        {{"record"}, "a directory name"},
        {{"configure"}, ""},
        {{"add-to-xscreensaver"}, ""},
        {{"fps"}, ""},
        {{"no-fps"}, ""},
        {{"renderer"}, "auto, gl or cpu"},
        {{"delay"}, "a whole number of microseconds from 0 to 10000000"},
        {{"seed"}, "a whole number from 0 to 4294967295"},
        {{"size"}, "WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide)},
        {{"frames"}, "a whole number from 1 to 100000000"},
        {{"every"}, "a whole number from 1 to 100000000"},
        {{"display"}, "an X display name such as :0"},
        // What other hacks take and xscreensaver's lines may carry: a
        // colour map, a visual, a monochrome screen and two hacks side by
        // side have no meaning for a true-colour GL view.
        {{"install"}, ""},
        {{"noinstall"}, ""},
        {{"mono"}, ""},
        {{"pair"}, ""},
        {{"visual"}, "a visual's name or id"},
    };
    for (const IntegerSetting& setting : kIntegerSettings)
        options.push_back({{std::string(setting.option)}, setting.accepted()});
    for (const RunSwitch& each : kRunSwitches)
        options.push_back({{std::string(each.option)}, ""});
    return options;
}

}  // namespace

std::optional<std::uint64_t> parseWindowId(const std::string& text)
{
    std::optional<std::uint64_t> id;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        // Example: "0x400007" gives 4194311. The ptr == end test refuses trailing text, so "0x12g"
        // fails at the g.
        const auto [ptr, ec] = std::from_chars(text.data() + 2, end, value, 16);
        if (ec == std::errc() && ptr == end && std::isxdigit(static_cast<unsigned char>(text[2])))
            id = value;
    } else {
        id = parseWholeNumber(text);
    }
    // Zero and any id wider than 29 bits are refused in either base, e.g. "0" or "0x20000000".
    if (!id || *id == 0 || *id > kMaxWindowId)
        return std::nullopt;
    return id;
}

// Runs in a fixed order: parse the words, read every value and mark bad ones, report a value
// error, then answer help or version, then pick one mode and refuse options that do not go with
// it. A bad value therefore fails even alongside --help.
ParseResult parseHostOptions(const std::vector<std::string>& arguments, const char* environmentWindow)
{
    ParseResult result;
    HostOptions& o = result.options;
    CommandLine line("tesmora", hostOptions());
    if (!line.parse(arguments)) {
        result.error = line.error();
        return result;
    }

    bool settingsGiven = false;
    for (std::size_t i = 0; i < kIntegerSettings.size(); ++i) {
        const std::string_view name = kIntegerSettings[i].option;
        if (const auto text = line.value(name)) {
            // A bad value leaves that override empty and marks the line as failed. The setting
            // still counts as given for the later checks against --configure and
            // --add-to-xscreensaver.
            o.settings[i] = kIntegerSettings[i].parse(*text);
            if (!o.settings[i])
                line.failValue(name, *text);
            settingsGiven = true;
        }
    }
    bool switchesGiven = false;
    for (const RunSwitch& each : kRunSwitches) {
        // Writes through the member pointer each.field. Every switch is written, so any switch not
        // given ends up false.
        o.run.*each.field = line.isSet(each.option);
        switchesGiven = switchesGiven || line.isSet(each.option);
    }
    // xscreensaver's lines may say -fps and -no-fps both: the later holds.
    o.fps = line.isSet("fps") && line.position("fps") > line.position("no-fps");
    if (line.isSet("delay"))
        o.delayMicroseconds = line.wholeNumber("delay", 0, kMaxDelayMicroseconds);
    if (line.isSet("seed"))
        o.seed = line.wholeNumber("seed", 0, std::numeric_limits<std::uint32_t>::max());
    if (line.isSet("frames"))
        o.frames = line.wholeNumber("frames", 1, kMaxFrames);
    // every stays 1 unless a number is read. Whether --every was given at all is checked again
    // later, since it is allowed only with --record.
    if (const auto every = line.wholeNumber("every", 1, kMaxFrames))
        o.every = static_cast<std::uint32_t>(*every);
    if (const auto text = line.value("size")) {
        const auto size = parsePixelSize(*text, kMaxSide);
        if (size) {
            o.width = static_cast<int>(size->width);
            o.height = static_cast<int>(size->height);
        } else {
            line.failValue("size", *text);
        }
        // Set even when the text is bad; a bad size stops the parse at the failure check below
        // anyway. It lets --add-to-xscreensaver refuse --size.
        o.sizeGiven = true;
    }
    std::optional<std::uint64_t> windowId;
    if (const auto text = line.value("window-id")) {
        // Held locally and copied into the options only once hack mode has been chosen.
        windowId = parseWindowId(*text);
        if (!windowId)
            line.failValue("window-id", *text);
    }
    if (const auto text = line.value("record")) {
        // An empty directory name is refused, and so is an empty display name below.
        if (text->empty())
            line.failValue("record", *text);
        o.recordDirectory = *text;
    }
    if (const auto text = line.value("renderer")) {
        if (*text == "auto")
            o.renderer = PictureRenderer::Auto;
        else if (*text == "gl")
            o.renderer = PictureRenderer::GL;
        else if (*text == "cpu")
            o.renderer = PictureRenderer::Memory;
        else
            line.failValue("renderer", *text);
    }
    if (const auto text = line.value("display")) {
        if (text->empty())
            line.failValue("display", *text);
        o.display = *text;
    }
    // Every bad value found above is reported before any mode is chosen, so later checks can trust
    // the values they read.
    if (line.failed()) {
        result.error = line.error();
        return result;
    }

    // Help is checked before version, and both come before the mode checks, so --help wins even
    // over conflicting modes.
    if (line.isSet("help")) {
        o.mode = HostOptions::Mode::Help;
        return result;
    }
    if (line.isSet("version")) {
        o.mode = HostOptions::Mode::Version;
        return result;
    }
    const bool fullscreen = line.isSet("fullscreen"), record = line.isSet("record"),
               configure = line.isSet("configure"), window = line.isSet("window"),
               addToXscreensaver = line.isSet("add-to-xscreensaver");
    // -root and --window-id together count as the single hack mode.
    const bool hack = line.isSet("root") || windowId.has_value();
    // Options that only mean something for a live view on screen; the run switches count among
    // them.
    const bool displayOnlyGiven = line.isSet("fps") || line.isSet("delay") || switchesGiven;
    const int modes =
        int(fullscreen) + int(hack) + int(record) + int(configure) + int(window) + int(addToXscreensaver);
    // Example: --fullscreen --record d counts two modes and is refused; -window with --configure
    // is refused too.
    if (modes > 1) {
        result.error = "conflicting options: choose one of -window, --fullscreen, --root/--window-id, --record, "
                       "--configure, --add-to-xscreensaver";
        return result;
    }
    if (addToXscreensaver) {
        o.mode = HostOptions::Mode::AddToXscreensaver;
        // Any per-run value is an error here while the mode stays set. A seed of 0 still counts,
        // since the test is on the optional having a value.
        if (settingsGiven || displayOnlyGiven || line.isSet("every") || o.frames || o.sizeGiven || o.seed)
            result.error = "--add-to-xscreensaver takes no other option: xscreensaver's settings panel sets them";
        return result;
    }
    if (record && displayOnlyGiven) {
        result.error = "--fps, --delay and --mouse apply to the display modes, not to --record";
        return result;
    }
    if (configure && settingsGiven) {
        result.error = "--configure edits the stored settings; options that set them for one run do not go with it";
        return result;
    }
    // Record needs a frame count; the mode is set even when it is missing, so the error is
    // reported alongside it.
    if (record) {
        o.mode = HostOptions::Mode::Record;
        if (!o.frames)
            result.error = "--record needs --frames N, a whole number from 1 to 100000000";
        return result;
    }
    // Reached only outside record mode, so --every in any other mode is refused here.
    if (line.isSet("every")) {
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
    // A non-empty XSCREENSAVER_WINDOW chooses hack mode unless -window is given; an empty value
    // counts as unset. An explicit --window-id wins over the environment, and -root with neither
    // leaves windowId empty.
    if (!window && (hack || (environmentWindow && *environmentWindow))) {
        o.mode = HostOptions::Mode::Hack;
        if (windowId) {
            o.windowId = windowId;
        } else if (environmentWindow && *environmentWindow) {
            // A bad id in the environment gives an error, while the mode stays Hack.
            o.windowId = parseWindowId(environmentWindow);
            if (!o.windowId)
                result.error = std::string("bad window id '") + environmentWindow +
                               "' in XSCREENSAVER_WINDOW: expected " + kWindowIdAccepted;
        }
        return result;
    }
    // With no mode option and no window in the environment, the resizable window is the default.
    o.mode = HostOptions::Mode::Window;
    return result;
}

namespace {

// "  --option ARG" padded to the column where the help texts start.
// The text is wrapped at word boundaries to stay within 79 columns.
std::string usageLine(const std::string& option, const std::string& text)
{
    // Help text starts at column 25 and lines end by column 79. Example: "  --fps" is 7 characters
    // and is padded to 25; an option line of 24 characters or more gets a line of its own, and its
    // text starts on the next line at column 25.
    constexpr std::size_t kColumn = 25;
    constexpr std::size_t kWidth = 79;
    std::string line = "  " + option;
    line += line.size() < kColumn - 1 ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
    std::size_t column = kColumn;
    for (std::size_t at = 0; at < text.size();) {
        // find returns npos after the last space; min turns that into the text's end, so the last
        // word is taken whole.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::size_t length = end - at;
        // A word that would pass column 79 starts a new indented line. The first word on a line is
        // always placed, even when it is longer than the space left.
        if (column > kColumn && column + 1 + length > kWidth) {
            line += "\n" + std::string(kColumn, ' ');
            column = kColumn;
        } else if (column > kColumn) {
            line += ' ';
            ++column;
        }
        line += text.substr(at, length);
        column += length;
        // Skips the space after the word; after the last word at passes text.size(), which ends
        // the loop.
        at = end + 1;
    }
    return line + "\n";
}

// A setting with choices shows them as "a|b|c" with the name of the default choice; a range shows
// "N" with its bounds, units and default.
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

std::string switchesUsage()
{
    std::string text;
    for (const RunSwitch& each : kRunSwitches)
        text += usageLine("--" + std::string(each.option), std::string(each.help));
    return text;
}

}  // namespace

// TESMORA_VERSION is joined to the literals next to it at compile time, so it must expand to a
// string literal.
std::string hostVersion() { return "tesmora " TESMORA_VERSION "\n" + std::string(kLicenceLine) + "\n"; }

// The fixed text is split around settingsUsage and switchesUsage so that the table-driven options
// appear in it with their current ranges and defaults.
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
  -window                the resizable window, even where
                         XSCREENSAVER_WINDOW is set
  --add-to-xscreensaver  add tesmora to the hacks of ~/.xscreensaver (made
                         from xscreensaver's own list when there is none),
                         the old file kept as ~/.xscreensaver.bak
  -h, --help             show this text
  --version              show the version and the licence

Settings for this run only (the stored settings stay as they are, and those
not given here hold):
)" + settingsUsage() +
           R"(
Options:
  --fps                  show the frames per second and the CPU load in a
                         corner; -no-fps does not (the later of the two holds)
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
)" + switchesUsage() + R"(  -display DISPLAY       the X display to use instead of $DISPLAY
  -install, -noinstall, -mono, -pair, -visual VISUAL
                         what other hacks take; accepted so that their
                         command lines work here, and not used
Options take one dash or two (-trail-length 40), and a value as the next
word or after '=' (--trail-length=40); switches take no value.

In the window, press s or use the context menu's "Settings..." to change the
trails and the path; Esc or q ends the program. Settings live in
$XDG_CONFIG_HOME/Tesmora.ini (usually ~/.config/Tesmora.ini).

Bad options end the program with status 2 before anything is written.
)";
}
