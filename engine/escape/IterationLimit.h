// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeSampler.h"

#include <cstdint>
#include <optional>
#include <string>

struct IterationLimitChoice {
    std::int32_t limit = 0;
    std::uint32_t probes = 0;  // samples of the probe grid
    // The share of probes that went from bounded to escaping between the
    // limit chosen and the next one tried; 0 when the ceiling stopped it.
    double lastChange = 0;
    bool atCeiling = false;
};

// The iteration limit for a view, from a grid of probes over it: limits
// kFirstLimit, 2 * kFirstLimit, ... are tried until fewer than
// kSettledShare of the probes change between bounded and escaping from one
// limit to the next, and the lower of the two is taken; kCeiling at most.
// Only the probes still bounded at one limit are sampled at the next, on
// `threads` threads; the choice is the same for any number.
//
// The view is the lattice's: its centre, zoom and shape (width : height);
// its size only caps the probes (never more than its pixels), its aa and
// maxIter are ignored. Nothing and one line on `error` when a sampler for
// the probes cannot be had.
class IterationLimit {
public:
    static constexpr std::int32_t kFirstLimit = 256;
    // 2^16: a bounded pixel costs this many iterations, so a 1920x1080 view
    // that is a third inside takes about 4.5e10 of them, a minute or so on
    // two cores; deeper limits are for the user to ask for by number.
    static constexpr std::int32_t kCeiling = 65536;
    static constexpr double kSettledShare = 0.001;
    // About 16000 probes: 128 x 128 for a square view. Against the 2 million
    // pixels of 1920x1080 that is under 1% of the image's samples, even
    // counting each probe again at every limit tried (twice the last limit
    // in all for a probe that stays bounded).
    static constexpr std::uint32_t kProbes = 16384;

    // `ceiling` a power of two times kFirstLimit.
    static std::optional<IterationLimitChoice> choose(const SampleLattice& view, unsigned threads,
                                                      std::string& error, std::int32_t ceiling = kCeiling);
};
