// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeColour.h"
#include "EscapeSampler.h"
#include "RowSource.h"

#include <cstdint>

// The rows of a w x h image from a sampler's counts (its lattice taken with
// aa = 1): coloured by `colours`, or the raw counts when it is null. A
// sample depends only on its own place, so any range on any thread is the
// whole image's.
class SampledRows final : public RowSource {
public:
    // The sampler and the colours must outlive this object.
    SampledRows(const EscapeSampler& sampler, const CountColours* colours, std::uint32_t w, std::uint32_t h)
        : sampler_(sampler), colours_(colours), w_(w), h_(h)
    {
    }

    bool valid() const { return w_ > 0 && h_ > 0; }
    bool rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const override;
    std::uint32_t alignment() const override { return 1; }
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }

private:
    const EscapeSampler& sampler_;
    const CountColours* colours_;
    std::uint32_t w_;
    std::uint32_t h_;
};
