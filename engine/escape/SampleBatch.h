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
    double* mags;
};

inline constexpr std::uint32_t kBoundedEnd = 0xFFFFFFFFu;

// The run past the count stops after maxIter + kSmoothMoreSteps steps in
// all, for the odd orbit that rounding holds just outside the circle (from
// |z| just above 2 to 256 takes some 60 steps in double); m is then the last
// step's index and mags its |z|^2.
inline constexpr std::int64_t kSmoothMoreSteps = 1024;

// Samples of a deep view as offsets from reference orbits (Perturbation.h):
// re/im hold the centre's orbit in [0, centreEnd) and the critical orbit,
// which starts at 0 exactly, in [centreEnd, length). For each sample, its
// count, and where `zr` is not null the z at which it passed |z|^2 > 4 and
// that |z|^2 in mags (0 in mags when it stayed bounded).
struct PerturbedBatch {
    const double* re;
    const double* im;
    std::uint32_t centreEnd;
    std::uint32_t length;
    const double* dx;
    double dy;
    std::int32_t maxIter;
    std::uint32_t n;
    std::uint32_t* counts;
    double* zr;
    double* zi;
    double* mags;
};

// One realisation of the lanes; every path gives the plain definition's
// values (SamplePlain.h) to the bit.
struct SamplePath {
    const char* name;
    void (*runFloat)(const LaneRun<float>& run);
    void (*runDouble)(const LaneRun<double>& run);
    void (*runPerturbed)(const PerturbedBatch& batch);
    // The continuous values smoothValue() gives (EscapeSampler.h) for ends
    // and magnitudes as a LaneRun leaves them, kSmoothInterior for
    // kBoundedEnd. True when some magnitude was no positive normal number:
    // the caller then gives those samples smoothValue(). Null: plain code
    // does all.
    bool (*smoothValues)(const std::uint32_t* ends, const double* mags, std::uint32_t n, float* out);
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
