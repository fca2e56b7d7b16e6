// SPDX-License-Identifier: MIT
#include "ContinuousRows.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Blocks are halved down to this side, as the banded guess does.
constexpr std::uint32_t kSmallest = 4;

}  // namespace

// Per-call buffers sized in rows(). This keeps rows() const, and concurrent calls share no
// writable state.
struct ContinuousRows::Scratch {
    std::vector<std::uint32_t> counts;
    std::vector<float> nu;
    std::vector<std::uint32_t> colours;
    std::vector<std::uint64_t> light;
    std::vector<std::uint32_t> sums;
};

ContinuousRows::ContinuousRows(const EscapeSampler& sampler, const Colorizer& colorizer, const SampledImage& image)
    : sampler_(sampler),
      image_(image),
      gradient_(colorizer),
      counts_(colorizer)
{
    // The linear table is only built for continuous colouring with aa > 1. That is the only case
    // in which linearSamples reads it.
    if (image.aa > 1 && image.colouring == SampleColouring::Continuous) {
        linearGradient_.resize(gradient_.cycle());
        for (std::uint32_t q = 0; q < gradient_.cycle(); ++q)
            linearGradient_[q] = linear(gradient_.colourAt(q));
    }
    linearInterior_ = linear(image.interior);
}

void ContinuousRows::samples(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* out,
                             Scratch& s) const
{
    std::uint32_t* counts = s.counts.data();
    if (image_.colouring == SampleColouring::Bands) {
        // In bands the sampler writes counts straight into out, and counts_.colour turns them into
        // colours in place.
        sampler_.row(j, first, n, out, nullptr);
        counts_.colour(out, n);
        return;
    }
    float* nu = s.nu.data();
    sampler_.row(j, first, n, counts, nu);
    const std::uint32_t interior = image_.interior;
    for (std::uint32_t k = 0; k < n; ++k)
        out[k] = nu[k] == kSmoothInterior ? interior : gradient_.colour(nu[k]);
}

std::uint64_t ContinuousRows::linear(std::uint32_t colour) const
{
    // Red goes in bits 42 and up, green in 21..41, and blue in 0..20.
    return std::uint64_t{light_.toLinear(static_cast<std::uint8_t>(colour >> 24))} << (2 * kField) |
           std::uint64_t{light_.toLinear(static_cast<std::uint8_t>(colour >> 16))} << kField |
           light_.toLinear(static_cast<std::uint8_t>(colour >> 8));
}

void ContinuousRows::linearSamples(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint64_t* out,
                                   Scratch& s) const
{
    if (image_.colouring == SampleColouring::Bands) {
        std::uint32_t* colours = s.colours.data();
        samples(j, first, n, colours, s);
        for (std::uint32_t k = 0; k < n; ++k)
            out[k] = linear(colours[k]);
        return;
    }
    float* nu = s.nu.data();
    // gradient_.position gives the gradient step for nu, which indexes the precomputed linear
    // colours directly without packing and unpacking.
    sampler_.row(j, first, n, s.counts.data(), nu);
    const std::uint64_t* table = linearGradient_.data();
    for (std::uint32_t k = 0; k < n; ++k)
        out[k] = nu[k] == kSmoothInterior ? linearInterior_ : table[gradient_.position(nu[k])];
}

void ContinuousRows::pixels(std::uint64_t y, std::uint32_t x0, std::uint32_t n, std::uint32_t* out, Scratch& s) const
{
    const std::uint32_t aa = image_.aa;
    if (aa == 1) {
        samples(y, x0, n, out, s);
        return;
    }
    const std::uint32_t across = n * aa;
    std::uint64_t* light = s.light.data();
    std::uint32_t* sums = s.sums.data();
    std::fill_n(sums, 3 * std::size_t{n}, 0u);
    constexpr std::uint64_t mask = (std::uint64_t{1} << kField) - 1;
    for (std::uint32_t a = 0; a < aa; ++a) {
        // Sample rows y*aa .. y*aa + aa - 1 cover this pixel row. For example, at aa = 2, pixel
        // row 3 reads sample rows 6 and 7, starting at sample column x0*2.
        linearSamples(y * aa + a, std::uint64_t{x0} * aa, across, light, s);
        // At most 8 samples of 16 bits in a field of 21: no carry crosses.
        for (std::uint32_t x = 0; x < n; ++x) {
            std::uint64_t row = 0;
            for (std::uint32_t k = x * aa; k < x * aa + aa; ++k)
                row += light[k];
            // After adding a pixel's aa samples across, each field holds its channel's sum, so one
            // shift or mask per channel splits them apart.
            sums[3 * x] += static_cast<std::uint32_t>(row >> (2 * kField));
            sums[3 * x + 1] += static_cast<std::uint32_t>(row >> kField & mask);
            sums[3 * x + 2] += static_cast<std::uint32_t>(row & mask);
        }
    }
    for (std::uint32_t x = 0; x < n; ++x)
        out[x] = light_.fromSums(sums[3 * x], sums[3 * x + 1], sums[3 * x + 2], aa * aa);
}

bool ContinuousRows::inside(std::uint64_t y, std::uint32_t x) const
{
    // Probes only the pixel's first sample, the top-left one of its aa x aa.
    const std::uint64_t j = y * image_.aa, i = std::uint64_t{x} * image_.aa;
    std::uint32_t count = 0;
    float nu = 0;
    if (image_.colouring == SampleColouring::Bands) {
        sampler_.row(j, i, 1, &count, nullptr);
        // In bands, a count of 0 counts as inside, which also covers points that escape at once
        // and are drawn black like the interior.
        return count == 0;
    }
    sampler_.row(j, i, 1, &count, &nu);
    return nu == kSmoothInterior;
}

void ContinuousRows::block(std::uint64_t y0, std::uint32_t x0, std::uint32_t bw, std::uint32_t bh,
                           std::uint64_t first, std::uint32_t* out, Scratch& s) const
{
    const std::uint32_t w = image_.width;
    // For a 16 x 16 block at (0, 0), the probes are (0,0), (0,15), (15,0), (15,15) and the middle
    // (8,8).
    const bool filled = inside(y0, x0) && inside(y0, x0 + bw - 1) && inside(y0 + bh - 1, x0) &&
                        inside(y0 + bh - 1, x0 + bw - 1) && inside(y0 + bh / 2, x0 + bw / 2);
    if (filled) {
        const std::uint32_t colour = image_.colouring == SampleColouring::Bands ? 0u : image_.interior;
        for (std::uint64_t y = y0; y < y0 + bh; ++y)
            std::fill_n(out + (y - first) * w + x0, bw, colour);
        return;
    }
    if (bw <= kSmallest && bh <= kSmallest) {
        for (std::uint64_t y = y0; y < y0 + bh; ++y)
            pixels(y, x0, bw, out + (y - first) * w + x0, s);
        return;
    }
    // Halves, the first the larger when a side is odd; a side of 1 is not cut.
    const std::uint32_t lw = bw > kSmallest ? (bw + 1) / 2 : bw, lh = bh > kSmallest ? (bh + 1) / 2 : bh;
    for (const auto& [yy, hh] : {std::pair<std::uint64_t, std::uint32_t>{y0, lh}, {y0 + lh, bh - lh}})
        for (const auto& [xx, ww] : {std::pair<std::uint32_t, std::uint32_t>{x0, lw}, {x0 + lw, bw - lw}})
            if (hh > 0 && ww > 0)
                block(yy, xx, ww, hh, first, out, s);
}

bool ContinuousRows::rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    const std::uint32_t w = image_.width, aa = image_.aa;
    Scratch s;
    try {
        const std::size_t across = std::size_t{w} * aa;
        s.counts.resize(across);
        s.nu.resize(across);
        if (aa > 1) {
            s.colours.resize(across);
            s.light.resize(across);
            s.sums.resize(3 * std::size_t{w});
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure returns false before any pixel of out is written.
        return false;
    }
    if (!image_.guess) {
        for (std::uint64_t y = first; y < first + count; ++y)
            pixels(y, 0, w, out + (y - first) * w, s);
        return true;
    }
    // The block grid starts at `first`, so ranges starting at different rows would cut blocks
    // differently. alignment() reports kBlockSide while guessing.
    for (std::uint64_t y0 = first; y0 < first + count; y0 += kBlockSide) {
        // The last band may be shorter. For example, count 40 gives bands of 16, 16 and 8 rows.
        const std::uint32_t bh = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockSide, first + count - y0));
        for (std::uint32_t x0 = 0; x0 < w; x0 += kBlockSide)
            block(y0, x0, std::min(kBlockSide, w - x0), bh, first, out, s);
    }
    return true;
}
