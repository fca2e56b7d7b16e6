// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Escape counts of a run of points on one horizontal line, in float or
// double lanes, with what the continuous value is made from. As with the
// engine's batches (EscapeBatch.h), only plain values cross from here into
// the paths built for wider instruction sets: no inline function is shared
// with them, so the linker cannot hand baseline code a wide copy.

template <class T>
struct LaneRun {
    const T* x;  // the real parts of the n points
    T y;         // their common imaginary part
    T cRe;
    T cIm;
    std::int32_t maxIter;
    std::uint32_t n;
    std::uint32_t* counts;
    // Null, or for each point the index m of the step whose result first had
    // |z|^2 > 65536, the point going on past its count and past maxIter
    // (kBoundedEnd when it stayed bounded), and that |z_m|^2 in mags.
    std::uint32_t* ends;
    T* mags;
};

inline constexpr std::uint32_t kBoundedEnd = 0xFFFFFFFFu;

// The run past the count stops after maxIter + kSmoothMoreSteps steps in
// all, for the odd orbit that rounding holds just outside the circle (from
// |z| just above 2 to 256 takes some 60 steps in double); m is then the last
// step's index and mags its |z|^2.
inline constexpr std::int64_t kSmoothMoreSteps = 1024;

// One realisation of the lanes; every path gives the plain definition's
// values (SamplePlain.h) to the bit.
struct SamplePath {
    const char* name;
    void (*runFloat)(const LaneRun<float>& run);
    void (*runDouble)(const LaneRun<double>& run);
};

const SamplePath& portableSamplePath();
#if defined(__x86_64__)
const SamplePath& avx2SamplePath();
const SamplePath& avx512SamplePath();
#elif defined(__aarch64__)
const SamplePath& neonSamplePath();
#endif

// The paths this machine can run, portable first, widest last.
struct SamplePaths {
    const SamplePath* path[4];
    int count;
};
SamplePaths availableSamplePaths();
const SamplePath& bestSamplePath();
