// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <new>

// Blocks of 2 MiB or more in the system's huge pages, where it offers them
// (transparent huge pages, "madvise" or "always").
void* allocateInHugePages(std::size_t bytes);
void freeHugePageBlock(void* block) noexcept;

template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateInHugePages(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { freeHugePageBlock(p); }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};
