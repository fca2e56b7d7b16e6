// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>

// Deleter for memory from the C allocator: palettes, trail rings and the
// images that the renderers hand to their callers.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
