// SPDX-License-Identifier: MIT
#include "FreedMemory.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepFreedMemory()
{
#ifdef __GLIBC__
    // Blocks below 16 MB come from the heap, and the heap keeps up to 64 MB
    // it no longer uses: a frame allocates far less.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}
