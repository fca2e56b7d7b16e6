// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeSampler.h"
#include "SampleBatch.h"

#include <cmath>
#include <cstdint>

// One step of z -> z^2 + c as the lanes take it, each operation fused and
// rounded once: x' = x*x + (c - y*y), y' = y*x + (y*x + ci) and
// |z'|^2 = y'*y' + x'*x' (the engine's four-lane grouping).
template <class T>
inline void laneStep(T& x, T& y, T cRe, T cIm, T& mag)
{
    const T t = std::fma(-y, y, cRe);
    const T u = std::fma(y, x, cIm);
    const T x1 = std::fma(x, x, t);
    const T y1 = std::fma(y, x, u);
    const T xx = x1 * x1;
    mag = std::fma(y1, y1, xx);
    x = x1;
    y = y1;
}

// The plain definition of a lane run, point by point.
template <class T>
void plainLaneRun(const LaneRun<T>& r)
{
    for (std::uint32_t k = 0; k < r.n; ++k) {
        T x = r.x[k], y = r.y, mag = 0;
        std::int64_t n = 0;
        bool escaped = false;
        for (; n < r.maxIter; ++n) {
            laneStep(x, y, r.cRe, r.cIm, mag);
            if (mag > T(4)) {
                escaped = true;
                break;
            }
        }
        r.counts[k] = escaped ? static_cast<std::uint32_t>(n) : 0u;
        if (!r.ends)
            continue;
        if (!escaped) {
            r.ends[k] = kBoundedEnd;
            r.mags[k] = 0;
            continue;
        }
        const std::int64_t limit = std::int64_t{r.maxIter} + kSmoothMoreSteps;
        while (!(mag > T(65536)) && n + 1 < limit) {
            laneStep(x, y, r.cRe, r.cIm, mag);
            ++n;
        }
        r.ends[k] = static_cast<std::uint32_t>(n);
        r.mags[k] = static_cast<double>(mag);
    }
}

// The continuous values of ends and magnitudes, on `path` where it has them.
inline void smoothValues(const SamplePath* path, const std::uint32_t* ends, const double* mags, std::uint32_t n,
                         float* out)
{
    const bool wide = path && path->smoothValues;
    if (wide && !path->smoothValues(ends, mags, n, out))
        return;
    for (std::uint32_t k = 0; k < n; ++k) {
        const bool normal = mags[k] >= 0x1p-1022 && mags[k] <= 0x1.fffffffffffffp+1023;
        if (ends[k] == kBoundedEnd)
            out[k] = kSmoothInterior;
        else if (!normal || !wide)
            out[k] = smoothValue(static_cast<std::int32_t>(ends[k]), mags[k]);
    }
}
