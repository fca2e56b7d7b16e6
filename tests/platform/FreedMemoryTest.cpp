// SPDX-License-Identifier: MIT
#include "FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A block the size of a frame's vertices, many times over, comes from the
// heap and stays there once freed, ready for the next frame.
TEST(FreedMemory, AFreedBlockStaysWithTheProcess)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    keepFreedMemory();
    const std::size_t size = 4 << 20;
    const struct mallinfo2 before = mallinfo2();
    {
        std::unique_ptr<char[]> block(new char[size]);
        block[0] = 1;
        block[size - 1] = 1;
        EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd) << "mapped apart from the heap";
    }
    EXPECT_GE(mallinfo2().arena, before.arena + size) << "handed back to the system";
#endif
}

}  // namespace
