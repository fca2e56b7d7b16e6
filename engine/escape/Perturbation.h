// SPDX-License-Identifier: MIT
#pragma once

#include "ReferenceOrbit.h"
#include "SampleBatch.h"

#include <cstdint>

// Deep samples as offsets d from a reference orbit Z: the sample is Z_p + d,
// and d_{p+1} = (2 Z_p + d_p) d_p keeps what the pixels differ by in double
// however small it is (z^2 + c has no term in c to carry). The steps are in
// PerturbedLanes.h; here the batch of a run of samples on one line, and the
// continuous values after the counts.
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

// On `path`'s lanes.
void perturbedRun(const PerturbedRun& run, const SamplePath& path);
// The plain definition, sample by sample.
void plainPerturbedRun(const PerturbedRun& run);
