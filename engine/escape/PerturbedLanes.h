// SPDX-License-Identifier: MIT
#pragma once

// A perturbed batch (SampleBatch.h), sample by sample with several samples
// side by side, written once and included once per instruction set: only
// compiler builtins, in an anonymous namespace, so that a copy built for a
// wide instruction set never reaches baseline code. __builtin_fma rounds
// once everywhere: an instruction where the build has one, glibc's exact
// fma elsewhere.
//
// A sample at Z_p + d steps as d' = (2 Z_p + d) d, z = Z_{p+1} + d'. When
// |z| < |d'| (the offset has outgrown the point and would lose the digits
// that tell it apart) or its reference runs out, it goes on along the
// critical orbit from its start, d = z. An orbit that comes back within
// 1e-12 of where it was at the last multiple of kCycleStride steps has
// fallen into an attracting cycle and stays bounded: most of the inside of
// a deep view, each point of which would otherwise take all of maxIter
// steps; any cycle shorter than the stride is seen within a stride or two of
// the orbit settling on it.

#include "SampleBatch.h"

#include <cstdint>

namespace {

constexpr std::int64_t kCycleStride = 32;
constexpr double kCycleDistance2 = 1e-24;

struct PerturbedLane {
    double dr;
    double di;
    double zr;
    double zi;
    double mag;
    double savedR;
    double savedI;
    std::uint32_t p;
    std::uint32_t end;
    std::int64_t n;  // steps taken
};

enum class PerturbedOutcome { Going, Escaped, Cycling };

inline __attribute__((always_inline)) void startLane(PerturbedLane& s, double dr, double di, std::uint32_t centreEnd)
{
    s.dr = dr;
    s.di = di;
    s.zr = s.zi = s.mag = s.savedR = s.savedI = 0;
    s.p = 0;
    s.end = centreEnd;
    s.n = 0;
}

inline __attribute__((always_inline)) PerturbedOutcome stepLane(PerturbedLane& s, const PerturbedBatch& b)
{
    const double ar = 2 * b.re[s.p] + s.dr;
    const double ai = 2 * b.im[s.p] + s.di;
    const double nr = __builtin_fma(ar, s.dr, -(ai * s.di));
    const double ni = __builtin_fma(ar, s.di, ai * s.dr);
    ++s.p;
    s.dr = nr;
    s.di = ni;
    s.zr = b.re[s.p] + nr;
    s.zi = b.im[s.p] + ni;
    s.mag = __builtin_fma(s.zi, s.zi, s.zr * s.zr);
    ++s.n;
    if (s.mag > 4.0)
        return PerturbedOutcome::Escaped;
    if (__builtin_fma(ni, ni, nr * nr) > s.mag || s.p + 1 == s.end) {
        s.p = b.centreEnd;
        s.end = b.length;
        s.dr = s.zr;
        s.di = s.zi;
    }
    if (s.n % kCycleStride == 0) {
        s.savedR = s.zr;
        s.savedI = s.zi;
    } else {
        const double er = s.zr - s.savedR, ei = s.zi - s.savedI;
        if (__builtin_fma(ei, ei, er * er) < kCycleDistance2)
            return PerturbedOutcome::Cycling;
    }
    return PerturbedOutcome::Going;
}

inline __attribute__((always_inline)) void settleLane(const PerturbedBatch& b, std::uint32_t k,
                                                      const PerturbedLane& s, bool escaped)
{
    b.counts[k] = escaped ? static_cast<std::uint32_t>(s.n - 1) : 0u;
    if (b.zr) {
        b.zr[k] = escaped ? s.zr : 0.0;
        b.zi[k] = escaped ? s.zi : 0.0;
        b.mags[k] = escaped ? s.mag : 0.0;
    }
}

// The plain definition: one sample after another.
inline void perturbedOneByOne(const PerturbedBatch& b)
{
    for (std::uint32_t k = 0; k < b.n; ++k) {
        PerturbedLane s;
        startLane(s, b.dx[k], b.dy, b.centreEnd);
        PerturbedOutcome o = PerturbedOutcome::Going;
        while (s.n < b.maxIter && o == PerturbedOutcome::Going)
            o = stepLane(s, b);
        settleLane(b, k, s, o == PerturbedOutcome::Escaped);
    }
}

// The same values with kLanes samples side by side: a step is a chain of
// some five roundings, and independent chains let the core overlap them.
template <int kLanes>
void perturbedSideBySide(const PerturbedBatch& b)
{
    if (b.maxIter <= 0) {
        perturbedOneByOne(b);
        return;
    }
    PerturbedLane lane[kLanes];
    std::uint32_t sample[kLanes];
    bool busy[kLanes];
    std::uint32_t next = 0;
    int active = 0;
    auto take = [&](int l) __attribute__((always_inline)) {
        busy[l] = next < b.n;
        if (!busy[l])
            return;
        startLane(lane[l], b.dx[next], b.dy, b.centreEnd);
        sample[l] = next++;
        ++active;
    };
    for (int l = 0; l < kLanes; ++l)
        take(l);
    while (active > 0) {
#pragma GCC unroll 16
        for (int l = 0; l < kLanes; ++l) {
            if (!busy[l])
                continue;
            const PerturbedOutcome o = stepLane(lane[l], b);
            if (o != PerturbedOutcome::Going || lane[l].n >= b.maxIter) {
                settleLane(b, sample[l], lane[l], o == PerturbedOutcome::Escaped);
                --active;
                take(l);
            }
        }
    }
}

}  // namespace
