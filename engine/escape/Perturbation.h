// SPDX-License-Identifier: MIT
#pragma once

#include "ReferenceOrbit.h"

#include <cstdint>

// Deep samples as offsets d from a reference orbit Z: the sample is Z_p + d,
// and d_{p+1} = (2 Z_p + d_p) d_p keeps what the pixels differ by in double
// however small it is (z^2 + c has no term in c to carry). When |Z_p + d| <
// |d| the offset has grown past the point itself and would lose the digits
// that tell it apart: the sample then follows the critical orbit from its
// start, d = Z_p + d (the critical orbit starts at 0), as it does when its
// reference runs out (a reference that escaped or was cut at maxIter).
struct PerturbedRun {
    const ReferenceOrbits* reference;
    const double* dx;  // the samples' offsets from the centre, n of them
    double dy;
    double cRe;
    double cIm;
    std::int32_t maxIter;
    std::uint32_t n;
    std::uint32_t* counts;
    std::uint32_t* ends;  // null, or as in LaneRun (SampleBatch.h)
    double* mags;
};

// The plain definition, sample by sample.
void plainPerturbedRun(const PerturbedRun& run);
// The same values, several samples interleaved.
void perturbedRun(const PerturbedRun& run);
