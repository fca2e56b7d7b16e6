// SPDX-License-Identifier: MIT
#include "HostOptions.h"

#include <gtest/gtest.h>

namespace {

using Mode = HostOptions::Mode;

ParseResult parse(std::vector<std::string> arguments, const char* environmentWindow = nullptr)
{
    return parseHostOptions(arguments, environmentWindow);
}

std::string commandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const auto& a : arguments)
        line += a + " ";
    return line;
}

TEST(HostOptions, GoodCommandLines)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* environmentWindow;
        Mode mode;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, c.environmentWindow);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
    }
}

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

    EXPECT_EQ(parse({"-window-id", "0x2A"}).options.windowId, 42u);
    EXPECT_EQ(parse({"--window-id", "42"}).options.windowId, 42u);
    // An explicit id wins over the environment's.
    EXPECT_EQ(parse({"-window-id", "42"}, "0x99").options.windowId, 42u);
    EXPECT_EQ(parse({"-root"}, "0x99").options.windowId, 0x99u);
    EXPECT_FALSE(parse({"-root"}).options.windowId.has_value());
}

TEST(HostOptions, BadInputNamesTheValueAndWhatIsAccepted)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* environmentWindow;
        const char* mentions;
    };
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
        {{}, "bogus", "XSCREENSAVER_WINDOW"},
        {{"--fullscreen", "-root"}, nullptr, "conflicting"},
        {{"--record", "d", "--frames", "2", "--configure"}, nullptr, "conflicting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const ParseResult r = parse(c.arguments, c.environmentWindow);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

}  // namespace
