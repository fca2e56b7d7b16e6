// SPDX-License-Identifier: MIT
#include "EscapeBatch.h"
#include "EscapeKernels.h"
#include "SampleBatch.h"

#include "CpuFeatures.h"

// The one place where the CPU's answers choose the paths.
EscapePaths availableEscapePaths()
{
    // The portable path always takes slot 0; the checks run from narrowest to widest, so the array
    // stays ordered and count runs from 1 to 3.
    EscapePaths paths{{&portableEscapePath(), nullptr, nullptr, nullptr}, 1};
#if defined(__x86_64__)
    if (cpu::hasAvx2Fma())
        paths.path[paths.count++] = &avx2EscapePath();
    if (cpu::hasAvx512())
        paths.path[paths.count++] = &avx512EscapePath();
#elif defined(__aarch64__)
    // No CPU check is made on aarch64, so NEON is always added there.
    paths.path[paths.count++] = &neonEscapePath();
#endif
    return paths;
}

const EscapePath& bestEscapePath()
{
    // The paths come narrowest first, so the last is the widest this CPU has.
    static const EscapePath& best = []() -> const EscapePath& {
        // Count is never below 1, so path[count - 1] always exists; the CPU is queried only on the
        // first call.
        const EscapePaths paths = availableEscapePaths();
        return *paths.path[paths.count - 1];
    }();
    return best;
}

// Computes one row as a batch of a single segment, writing counts into buffer; a width of zero or
// less returns at once and leaves the buffer untouched.
void juliaScanLinev4fWithBuffer(float c_re, float c_im, std::uint32_t* buffer, std::int32_t width,
                                float x0, float span, float y, std::int32_t maxIter)
{
    if (width <= 0)
        return;
    const EscapeSegment segment = escapeSegment(x0, span, width, y, buffer, width);
    bestEscapePath().run(EscapeBatch{c_re, c_im, maxIter, &segment, 1});
}

// Built the same way as the escape paths, narrowest first.
SamplePaths availableSamplePaths()
{
    SamplePaths paths{{&portableSamplePath(), nullptr, nullptr, nullptr}, 1};
#if defined(__x86_64__)
    if (cpu::hasAvx2Fma())
        paths.path[paths.count++] = &avx2SamplePath();
    if (cpu::hasAvx512())
        paths.path[paths.count++] = &avx512SamplePath();
#elif defined(__aarch64__)
    paths.path[paths.count++] = &neonSamplePath();
#endif
    return paths;
}

const SamplePath& bestSamplePath()
{
    // Cached on the first call like bestEscapePath, so later calls never ask the CPU again.
    static const SamplePath& best = []() -> const SamplePath& {
        const SamplePaths paths = availableSamplePaths();
        return *paths.path[paths.count - 1];
    }();
    return best;
}
