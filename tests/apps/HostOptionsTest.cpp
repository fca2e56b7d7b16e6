// SPDX-License-Identifier: MIT
#include "HostOptions.h"

#include <gtest/gtest.h>

namespace {

using Mode = HostOptions::Mode;

// Wraps parseHostOptions with the environment window defaulting to null, so most cases read as if
// XSCREENSAVER_WINDOW were unset. Taking the vector by value lets the tests pass brace lists of
// literals directly.
ParseResult parse(std::vector<std::string> arguments, const char* environmentWindow = nullptr)
{
    return parseHostOptions(arguments, environmentWindow);
}

// Builds the label for SCOPED_TRACE by appending each argument followed by a space, so {"--seed",
// "7"} becomes "--seed 7 ". It is used only to show which command line a failing case came from.
std::string commandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const auto& a : arguments)
        line += a + " ";
    return line;
}

// Each case must parse with an empty error and end in the given mode.
TEST(HostOptions, GoodCommandLines)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* environmentWindow;
        Mode mode;
    };
    // An empty command line with no window id gives Window. -root with no id still gives Hack. An
    // id from the environment alone, written as 0x400007 or as its decimal 4194311, turns an empty
    // command line into Hack. --record stays Record even when the environment holds an id.
    const Case cases[] = {
        {{}, nullptr, Mode::Window},
        {{"--help"}, nullptr, Mode::Help},
        {{"--fullscreen", "--seed", "7"}, nullptr, Mode::Fullscreen},
        {{"-root"}, nullptr, Mode::Hack},
        {{"--root"}, "0x400007", Mode::Hack},
        {{}, "4194311", Mode::Hack},
        {{"-window-id", "0x2a"}, nullptr, Mode::Hack},
        {{"--window-id=42"}, nullptr, Mode::Hack},
        {{"--record", "out", "--frames", "3"}, "0x400007", Mode::Record},
        {{"--configure"}, nullptr, Mode::Configure},
        // xscreensaver's own window in the environment is no call to draw.
        {{"--add-to-xscreensaver"}, "0x400007", Mode::AddToXscreensaver},
        {{"-add-to-xscreensaver"}, nullptr, Mode::AddToXscreensaver},
    };
    for (const Case& c : cases) {
        // The cases share one test, so the trace is what tells a failure's command line.
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, c.environmentWindow);
        // An empty error string is what marks a parse as successful; the mode is only meaningful
        // alongside it.
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
    }
}

// --frames=90 shows that the NAME=VALUE spelling works for options that take values, as the
// separate-word spelling does. 4294967295 is the top of the seed range and is accepted here, while
// 4294967296 is refused in the bad-input test.
TEST(HostOptions, ValuesArriveAsGiven)
{
    const ParseResult r = parse({"--record", "/tmp/x", "--frames=90", "--size", "64x48", "--every", "30",
                                 "--seed", "4294967295"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.recordDirectory, "/tmp/x");
    EXPECT_EQ(r.options.frames, 90u);
    EXPECT_EQ(r.options.width, 64);
    EXPECT_EQ(r.options.height, 48);
    EXPECT_EQ(r.options.every, 30u);
    EXPECT_EQ(r.options.seed, 4294967295u);

    // Window ids are read as hex in either letter case (0x2A) or as decimal, and both of these
    // give 42.
    EXPECT_EQ(parse({"-window-id", "0x2A"}).options.windowId, 42u);
    EXPECT_EQ(parse({"--window-id", "42"}).options.windowId, 42u);
    // An explicit id wins over the environment's.
    EXPECT_EQ(parse({"-window-id", "42"}, "0x99").options.windowId, 42u);
    // -root takes the environment's id when no explicit one is given. With neither, windowId stays
    // empty rather than holding zero, which is refused as an id.
    EXPECT_EQ(parse({"-root"}, "0x99").options.windowId, 0x99u);
    EXPECT_FALSE(parse({"-root"}).options.windowId.has_value());
}

// Each case only requires its error to contain the `mentions` text, so it pins down which value or
// option the message names, not the full wording.
TEST(HostOptions, BadInputNamesTheValueAndWhatIsAccepted)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* environmentWindow;
        const char* mentions;
    };
    // -h followed by --bogus shows that an unknown option is still reported after help was asked
    // for. --record without --frames names --frames, and --every without --record names --record.
    // A window id of 0x20000000, decimal 536870912, is one past the 29-bit range, whether it is
    // given on the command line or in the environment.
    const Case cases[] = {
        {{"--frobnicate"}, nullptr, "--frobnicate"},
        {{"-x"}, nullptr, "-x"},
        {{"-h", "--bogus"}, nullptr, "--bogus"},
        {{"--seed"}, nullptr, "needs a value"},
        {{"--seed", "-1"}, nullptr, "0 to 4294967295"},
        {{"--seed", "4294967296"}, nullptr, "4294967296"},
        {{"--seed", "12abc"}, nullptr, "12abc"},
        {{"--record", "d", "--frames", "0"}, nullptr, "from 1"},
        {{"--record", "d", "--frames", "1e3"}, nullptr, "1e3"},
        {{"--record", "d"}, nullptr, "--frames"},
        {{"--record", "d", "--frames", "5", "--every", "0"}, nullptr, "from 1"},
        {{"--every", "2"}, nullptr, "--record"},
        {{"--size", "0x100"}, nullptr, "WIDTHxHEIGHT"},
        {{"--size", "100000x100"}, nullptr, "8192"},
        {{"--size", "640"}, nullptr, "640"},
        {{"--size", "-640x480"}, nullptr, "-640x480"},
        {{"-window-id", "0"}, nullptr, "0x"},
        {{"-window-id", "0xZZ"}, nullptr, "0xZZ"},
        {{"-window-id", "0x"}, nullptr, "0x"},
        {{"-window-id", "99999999999999999999"}, nullptr, "99999999999999999999"},
        // X11 ids have 29 bits: the message says where they end.
        {{"-window-id", "0x20000000"}, nullptr, "from 1 to 0x1fffffff"},
        {{"-window-id", "536870912"}, nullptr, "from 1 to 0x1fffffff"},
        {{}, "0x20000000", "from 1 to 0x1fffffff"},
        {{"-window", "--fullscreen"}, nullptr, "conflicting"},
        {{"-display"}, nullptr, "needs a value"},
        {{}, "bogus", "XSCREENSAVER_WINDOW"},
        {{"--fullscreen", "-root"}, nullptr, "conflicting"},
        {{"--record", "d", "--frames", "2", "--configure"}, nullptr, "conflicting"},
        {{"--add-to-xscreensaver", "-root"}, nullptr, "conflicting"},
        {{"--add-to-xscreensaver", "--trail-type", "erased"}, nullptr, "takes no other option"},
        {{"--add-to-xscreensaver=yes"}, nullptr, "--add-to-xscreensaver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, c.environmentWindow);
        // Containment is tested with find against npos; the streamed error prints the actual text
        // when the check fails.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        // Every message must stay on one line, whatever its cause.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// Without --renderer the choice is Auto. The word cpu selects PictureRenderer::Memory, and
// --renderer is accepted together with -root and with --record.
TEST(HostOptions, TheRendererIsAutoUnlessChosen)
{
    struct Case {
        std::vector<std::string> arguments;
        PictureRenderer renderer;
    };
    const Case cases[] = {
        {{}, PictureRenderer::Auto},
        {{"--renderer", "auto"}, PictureRenderer::Auto},
        {{"-renderer", "gl"}, PictureRenderer::GL},
        {{"--renderer=cpu", "-root"}, PictureRenderer::Memory},
        {{"--record", "d", "--frames", "2", "--renderer", "gl"}, PictureRenderer::GL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, nullptr);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.renderer, c.renderer);
    }
}

// SettingOverrides compares by value, and its positions hold trail type, trail length, path,
// petals and proportions, each optional so that only options actually given are set. Names map to
// indices: erased 0 and fading 1; lissajous 0 and rose 1; stretched 0 and true 1. A repeated
// option keeps its last value, so --petals 20 then 3 gives 3. Both the one-dash and two-dash
// spellings work.
TEST(HostOptions, SettingsForARunTakeEitherSpellingAndTheirBounds)
{
    struct Case {
        std::vector<std::string> arguments;
        SettingOverrides settings;
    };
    const Case cases[] = {
        {{}, {}},
        {{"--trail-type", "erased"}, {0, std::nullopt, std::nullopt, std::nullopt}},
        {{"-trail-type", "fading"}, {1, std::nullopt, std::nullopt, std::nullopt}},
        {{"--trail-length", "1"}, {std::nullopt, 1, std::nullopt, std::nullopt}},
        {{"-trail-length", "1000"}, {std::nullopt, 1000, std::nullopt, std::nullopt}},
        {{"--trail-length=40"}, {std::nullopt, 40, std::nullopt, std::nullopt}},
        {{"--path", "lissajous"}, {std::nullopt, std::nullopt, 0, std::nullopt}},
        {{"-path", "rose", "-petals", "0"}, {std::nullopt, std::nullopt, 1, 0}},
        {{"--petals", "20", "--petals", "3"}, {std::nullopt, std::nullopt, std::nullopt, 3}},
        {{"--record", "d", "--frames", "1", "-trail-type", "erased", "-trail-length", "5", "-path", "rose", "-petals", "7"},
         {0, 5, 1, 7}},
        {{"-root", "-trail-type", "erased"}, {0, std::nullopt, std::nullopt, std::nullopt}},
        {{"--proportions", "true"}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1}},
        {{"-proportions=stretched"}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, nullptr);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.settings, c.settings);
    }
}

// These cases compare whole messages. The option is echoed in the spelling typed (-trail-type or
// --trail-type) and the value is quoted verbatim, even when it is empty or starts with a space.
// Values are case sensitive, so Erased and GL are refused. 4294967336 would be 40 if it wrapped
// modulo 2^32, yet it still reports the range. --configure refuses one-run settings, and --record
// refuses --fps, --delay and --mouse.
TEST(HostOptions, BadSettingValuesNameTheOptionTheValueAndWhatIsAccepted)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{"--trail-type", "solid"}, "bad value 'solid' for --trail-type: expected erased, fading or lasting"},
        {{"-trail-type", "0"}, "bad value '0' for -trail-type: expected erased, fading or lasting"},
        {{"--trail-type", "Erased"}, "bad value 'Erased' for --trail-type: expected erased, fading or lasting"},
        {{"--trail-length", "0"}, "bad value '0' for --trail-length: expected a whole number from 1 to 1000"},
        {{"-trail-length", "1001"}, "bad value '1001' for -trail-length: expected a whole number from 1 to 1000"},
        {{"--trail-length", "-1"}, "bad value '-1' for --trail-length: expected a whole number from 1 to 1000"},
        {{"--trail-length", "4294967336"},
         "bad value '4294967336' for --trail-length: expected a whole number from 1 to 1000"},
        {{"--trail-length", "2x"}, "bad value '2x' for --trail-length: expected a whole number from 1 to 1000"},
        {{"--trail-length="}, "bad value '' for --trail-length: expected a whole number from 1 to 1000"},
        {{"--path", "circle"}, "bad value 'circle' for --path: expected lissajous, rose or still"},
        {{"--petals", "21"}, "bad value '21' for --petals: expected a whole number from 0 to 20"},
        {{"-petals", " 3"}, "bad value ' 3' for -petals: expected a whole number from 0 to 20"},
        {{"--petals"}, "option --petals needs a value: a whole number from 0 to 20"},
        {{"--proportions", "square"}, "bad value 'square' for --proportions: expected stretched or true"},
        {{"--renderer", "vulkan"}, "bad value 'vulkan' for --renderer: expected auto, gl or cpu"},
        {{"-renderer", "GL"}, "bad value 'GL' for -renderer: expected auto, gl or cpu"},
        {{"--renderer"}, "option --renderer needs a value: auto, gl or cpu"},
        {{"--delay", "-1"}, "bad value '-1' for --delay: expected a whole number of microseconds from 0 to 10000000"},
        {{"-delay", "10000001"},
         "bad value '10000001' for -delay: expected a whole number of microseconds from 0 to 10000000"},
        {{"--configure", "--petals", "3"},
         "--configure edits the stored settings; options that set them for one run do not go with it"},
        {{"--record", "d", "--frames", "1", "-fps"},
         "--fps, --delay and --mouse apply to the display modes, not to --record"},
        {{"--record", "d", "--frames", "1", "--mouse"},
         "--fps, --delay and --mouse apply to the display modes, not to --record"},
        {{"--record", "d", "--frames", "1", "--delay", "0"},
         "--fps, --delay and --mouse apply to the display modes, not to --record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        // Exact equality, so any change to a message's wording must be made here too.
        EXPECT_EQ(parse(c.arguments).error, c.error);
    }
}

// Lines copied from other hacks' entries in xscreensaver's list carry
// these; they run here too.
TEST(HostOptions, WhatOtherHacksTakeIsAccepted)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* environmentWindow;
        Mode mode;
        bool fps;
    };
    // -install, -noinstall, -visual, -mono and -pair are accepted without changing the mode or
    // fps. -fps and -no-fps are switches where the last one given wins. -window keeps Window mode
    // even when the environment holds an id, which an empty command line would turn into Hack.
    const Case cases[] = {
        {{"-window"}, nullptr, Mode::Window, false},
        {{"-window"}, "0x400007", Mode::Window, false},
        {{"-root", "-install", "-visual", "default", "-mono", "-pair"}, nullptr, Mode::Hack, false},
        {{"-root", "-noinstall", "--visual=0x21"}, nullptr, Mode::Hack, false},
        {{"-root", "-fps", "-no-fps"}, nullptr, Mode::Hack, false},
        {{"-root", "-no-fps", "-fps"}, nullptr, Mode::Hack, true},
        {{"-no-fps"}, nullptr, Mode::Window, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, c.environmentWindow);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
        EXPECT_EQ(r.options.fps, c.fps);
    }
    // -display keeps the value given. Without it, display is left empty rather than filled with a
    // default.
    EXPECT_EQ(parse({"-display", ":7", "-root"}).options.display, ":7");
    EXPECT_FALSE(parse({"-root"}).options.display.has_value());
}

// --mouse in either spelling is accepted with Window, Hack, Fullscreen and --configure, and it
// lands in options.run.mouse; the bad-settings test shows --record refusing it.
TEST(HostOptions, TheMouseHoldsForTheDisplayModesOnly)
{
    struct Case {
        std::vector<std::string> arguments;
        bool mouse;
    };
    const Case cases[] = {
        {{}, false},
        {{"--mouse"}, true},
        {{"-mouse", "-root"}, true},
        {{"--fullscreen", "--mouse"}, true},
        {{"--configure", "-mouse"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.run.mouse, c.mouse);
    }
    // The option must also appear in the help text.
    EXPECT_NE(hostUsage().find("--mouse"), std::string::npos);
}

// Every switch given as NAME=VALUE, even with an empty value as in --configure=, must fail.
TEST(HostOptions, SwitchesTakeNoValue)
{
    for (const char* word :
         {"--fullscreen=no", "-root=1", "--fps=0", "-no-fps=1", "--configure=", "--help=me", "--mouse=yes"}) {
        SCOPED_TRACE(word);
        const std::string error = parse({word}).error;
        // The name is the word up to '=', in the spelling given, so -no-fps=1 expects "-no-fps
        // takes no value".
        const std::string name(std::string_view(word).substr(0, std::string_view(word).find('=')));
        // rfind starting at position 0 can only match at the start, so this checks that the
        // message begins with that text.
        EXPECT_EQ(error.rfind(name + " takes no value", 0), 0u) << error;
    }
}

// By default fps is off and the delay is unset. A delay of 0 is kept as a value distinct from
// unset, and 10000000 microseconds is the largest accepted. --help given after --version still
// selects Help.
TEST(HostOptions, FramesPerSecondDelayAndVersion)
{
    const ParseResult plain = parse({});
    EXPECT_FALSE(plain.options.fps);
    EXPECT_FALSE(plain.options.delayMicroseconds.has_value());

    const ParseResult hack = parse({"-root", "-fps", "-delay", "0"});
    ASSERT_EQ(hack.error, "");
    EXPECT_TRUE(hack.options.fps);
    EXPECT_EQ(hack.options.delayMicroseconds, 0u);
    EXPECT_EQ(parse({"--delay=10000000"}).options.delayMicroseconds, 10000000u);
    EXPECT_EQ(parse({"--version"}).options.mode, Mode::Version);
    EXPECT_NE(hostVersion().find("MIT licence"), std::string::npos);
    EXPECT_EQ(parse({"--version", "--help"}).options.mode, Mode::Help);
}

// Checks hostUsage against the settings table. Each entry of kIntegerSettings must appear as
// "--OPTION " with a trailing space, and each of its choice names must appear somewhere, so a
// setting added to the table without help text fails here.
TEST(HostOptions, HelpNamesEverySettingWithItsValues)
{
    const std::string usage = hostUsage();
    for (const IntegerSetting& setting : kIntegerSettings) {
        SCOPED_TRACE(std::string(setting.option));
        EXPECT_NE(usage.find("--" + std::string(setting.option) + " "), std::string::npos);
        for (const NamedValue& choice : setting.choices)
            EXPECT_NE(usage.find(std::string(choice.name)), std::string::npos);
    }
    // Fixed phrases from the help text, including the ranges for trail length and petals.
    for (const char* option : {"--fps", "--delay MICROSECONDS", "--version", "--trail-type erased|fading|lasting",
                               "--trail-length N", "1 to 1000 frames", "--path lissajous|rose|still", "0 to 20"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
