// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = Progress::Clock;

// What a Progress writes, fed with the times of a render.
class ProgressLine : public testing::Test {
protected:
    void SetUp() override { out = ::open_memstream(&text, &size); }
    void TearDown() override
    {
        std::fclose(out);
        std::free(text);
    }
    std::string written()
    {
        std::fflush(out);
        return std::string(text, size);
    }

    std::FILE* out = nullptr;
    char* text = nullptr;
    std::size_t size = 0;
    const Clock::time_point start = Clock::now();
};

TEST_F(ProgressLine, QuietForTheFirstSecondThenShareAndTimeLeftThenCleared)
{
    {
        Progress progress(out, true, start);
        progress.update(1, 10, start + 500ms);
        EXPECT_EQ(written(), "");
        progress.update(5, 10, start + 1200ms);
        EXPECT_EQ(written(), "\rtesmora-render: 50% done, about 1 s left\033[K");
        // A quarter of a second between lines, whatever the bands.
        progress.update(6, 10, start + 1300ms);
        EXPECT_EQ(written(), "\rtesmora-render: 50% done, about 1 s left\033[K");
        progress.update(1, 100, start + 1600ms);
        EXPECT_NE(written().find("\rtesmora-render: 1% done, about 2 min 38 s left\033[K"), std::string::npos);
    }
    EXPECT_TRUE(written().ends_with("left\033[K\r\033[K")) << written();
}

TEST_F(ProgressLine, NothingWhenNotATerminalOrWhenDone)
{
    {
        Progress progress(out, false, start);
        progress.update(5, 10, start + 5s);
        progress.clear();
    }
    {
        Progress progress(out, true, start);
        progress.update(10, 10, start + 5s);
    }
    EXPECT_EQ(written(), "");
}

// A sequence counts the bands of all its frames as one run, and names the
// frame on its way.
TEST_F(ProgressLine, ASequenceNamesItsFrameBeforeTheShareOfTheWholeRun)
{
    Progress progress(out, true, start);
    progress.setLabel("frame 2 of 4");
    const std::uint64_t bandsPerFrame = 3000000000;  // more than 32 bits once frames multiply them
    progress.update(bandsPerFrame + bandsPerFrame / 2, 4 * bandsPerFrame, start + 3s);
    EXPECT_EQ(written(), "\rtesmora-render: frame 2 of 4, 37% done, about 5 s left\033[K");
}

}  // namespace
