// SPDX-License-Identifier: MIT
#include "HugePageAllocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* allocateInHugePages(std::size_t bytes)
{
    if (bytes < kHugePage) {
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes))
            return block;
        throw std::bad_alloc();
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block)
        throw std::bad_alloc();
    // Before the first touch: the pages are then faulted in whole.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void freeHugePageBlock(void* block) noexcept { std::free(block); }
