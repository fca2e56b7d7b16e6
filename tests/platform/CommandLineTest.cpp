// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

CommandLine exampleLine()
{
    // The options are go (also g) with an empty description, which takes no value, size with "WxH"
    // and name with "a name"; a description is what the errors quote.
    return CommandLine("prog", {{{"go", "g"}, ""}, {{"size"}, "WxH"}, {{"name"}, "a name"}});
}

std::string joined(const std::vector<std::string>& words)
{
    // Brackets around each word make empty words and spaces visible in the trace.
    std::string line;
    for (const std::string& word : words)
        line += "[" + word + "]";
    return line;
}

TEST(CommandLine, ValuesArriveAsGivenInEveryForm)
{
    struct Case {
        std::vector<std::string> words;
        const char* size;     // null: not given
        const char* spelled;  // how --size was written last
        int position;
    };
    // One or two dashes, with the value either as the next word or after '=', are all accepted;
    // position is the index of the word of the last occurrence, or -1 when the option is absent,
    // and spelled then falls back to "--size". "--size=" gives an empty value, not an absent one.
    const Case cases[] = {
        {{"--size", "3x4"}, "3x4", "--size", 0},
        {{"-size", "3x4"}, "3x4", "-size", 0},
        {{"--size=3x4"}, "3x4", "--size", 0},
        {{"-size=3x4"}, "3x4", "-size", 0},
        {{"--size="}, "", "--size", 0},
        // The later value holds.
        {{"--size", "1x1", "-g", "-size=2x2"}, "2x2", "-size", 3},
        // '=' in a value stays in it.
        {{"--size", "a=b"}, "a=b", "--size", 0},
        {{"--go"}, nullptr, "--size", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        CommandLine line = exampleLine();
        ASSERT_TRUE(line.parse(c.words)) << line.error();
        EXPECT_EQ(line.value("size"), c.size ? std::optional<std::string>(c.size) : std::nullopt);
        EXPECT_EQ(line.spelled("size"), c.spelled);
        EXPECT_EQ(line.position("size"), c.position);
    }
}

TEST(CommandLine, ValuesKeepTheirBytes)
{
    // Not UTF-8: a file name of an older system.
    const std::string name = "caf\xe9.png";
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--name", name}, {"-name=" + name}}) {
        CommandLine line = exampleLine();
        ASSERT_TRUE(line.parse(words));
        EXPECT_EQ(line.value("name"), name);
    }
    // A value may begin with a dash, where it is no option of the program.
    CommandLine line = exampleLine();
    // "-0.5,1" is taken as the value because it matches no option of the program, unlike "-size
    // -g" in the next test.
    ASSERT_TRUE(line.parse({"--name", "-0.5,1"}));
    EXPECT_EQ(line.value("name"), "-0.5,1");
}

TEST(CommandLine, TheFirstProblemIsOneLineNamingTheWord)
{
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // Only the first problem is reported: "--bogus stray" names "--bogus", and "--go --go=1
    // --bogus" stops at "--go=1". A lone "-" is an argument, and every word after "--" is one too.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus': see prog --help"},
        {{"-bogus=3"}, "unknown option '-bogus': see prog --help"},
        {{"---go"}, "unknown option '---go': see prog --help"},
        {{"stray"}, "unexpected argument 'stray': prog takes options only; see prog --help"},
        {{"-"}, "unexpected argument '-': prog takes options only; see prog --help"},
        {{"--", "--go"}, "unexpected argument '--go': prog takes options only; see prog --help"},
        {{"--go=yes"}, "--go takes no value, not 'yes'"},
        {{"-g="}, "-g takes no value, not ''"},
        {{"--size"}, "option --size needs a value: WxH"},
        // An option where the value should be: the value was left out.
        {{"-size", "-g"}, "option -size needs a value: WxH"},
        {{"--size", "--name=x"}, "option --size needs a value: WxH"},
        {{"--bogus", "stray"}, "unknown option '--bogus': see prog --help"},
        {{"--go", "--go=1", "--bogus"}, "--go takes no value, not '1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        CommandLine line = exampleLine();
        EXPECT_FALSE(line.parse(c.words));
        EXPECT_EQ(line.error(), c.error);
    }
}

TEST(CommandLine, WholeNumbersAreDigitsAloneWithinTheirRange)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    // With the range 0 to 9, "007" is 7 but "10" is out of range; signs, spaces, trailing letters,
    // the empty string and a number too large for 64 bits are all rejected.
    const Case cases[] = {
        {"0", 0},           {"7", 7},          {"007", 7},         {"10", std::nullopt}, {"-1", std::nullopt},
        {"+3", std::nullopt}, {" 3", std::nullopt}, {"3 ", std::nullopt}, {"3x", std::nullopt}, {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommandLine line = exampleLine();
        // The parse itself always succeeds; only wholeNumber rejects the value and sets the error,
        // which quotes the option's description.
        ASSERT_TRUE(line.parse({"--name", c.text}));
        EXPECT_EQ(line.wholeNumber("name", 0, 9), c.value);
        EXPECT_EQ(line.error(),
                  c.value ? "" : "bad value '" + std::string(c.text) + "' for --name: expected a name");
    }
}

TEST(CommandLine, PixelSizes)
{
    EXPECT_EQ(parsePixelSize("640x480", 8192).value().width, 640u);
    EXPECT_EQ(parsePixelSize("640X480", 8192).value().height, 480u);
    // Either side may be 1 to the given limit of 8192, joined by a single x or X; zero, 8193, a
    // missing side, a sign or a third part fails.
    for (const char* bad : {"0x5", "5x0", "8193x2", "640", "x480", "640x", "-640x480", "4x4x4", "4xX4"})
        EXPECT_FALSE(parsePixelSize(bad, 8192).has_value()) << bad;
}

}  // namespace
