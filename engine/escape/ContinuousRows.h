// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeColour.h"
#include "EscapeSampler.h"
#include "GradientColours.h"
#include "LinearLight.h"
#include "RowSource.h"

#include <cstdint>
#include <memory>
#include <vector>

// How samples become colours.
enum class SampleColouring {
    Continuous,  // nu along the palette's gradient; bounded points in the interior colour
    Bands,       // the count's own colour (CountColours), 0 black
};

struct SampledImage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t aa = 1;  // the sampler's lattice is aa times finer each way
    SampleColouring colouring = SampleColouring::Continuous;
    std::uint32_t interior = 0;  // packed colour of bounded points, continuous only
    // Blocks of 16 x 16 whose four corner pixels and middle are all inside the
    // set are filled without computing the rest (halved down to 4 x 4 when
    // not); in bands, where 0 is black both inside and for points that
    // escape at once, blocks whose probes all count 0.
    bool guess = false;
};

// Rows of an image from an escape sampler: each pixel the colour of its
// aa x aa samples, averaged in linear light (so a pixel at aa = 1 is its
// sample's colour). rows() only reads this object, the sampler and the
// colorizer, and a pixel depends on its own samples (or, guessing, on its
// block's probes) only, so any split into ranges and threads gives the same
// image.
class ContinuousRows final : public RowSource {
public:
    // The sampler and colorizer must outlive this object; the sampler's
    // lattice is that of the image at `aa`.
    ContinuousRows(const EscapeSampler& sampler, const Colorizer& colorizer, const SampledImage& image);

    bool rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const override;
    std::uint32_t alignment() const override { return image_.guess ? kBlockSide : 1; }
    std::uint32_t width() const override { return image_.width; }
    std::uint32_t height() const override { return image_.height; }

    static constexpr std::uint32_t kBlockSide = 16;

private:
    struct Scratch;

    // Pixels x0 .. x0 + n - 1 of row y into out.
    void pixels(std::uint64_t y, std::uint32_t x0, std::uint32_t n, std::uint32_t* out, Scratch& s) const;
    // Colours of samples first .. first + n - 1 of sample row j.
    void samples(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* out, Scratch& s) const;
    // A colour's linear light, red, green and blue in fields of kField bits
    // from the top, so that a row of a pixel's samples (8 at most) sums in
    // one word.
    std::uint64_t linear(std::uint32_t colour) const;
    void linearSamples(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint64_t* out, Scratch& s) const;
    bool inside(std::uint64_t y, std::uint32_t x) const;
    void block(std::uint64_t y0, std::uint32_t x0, std::uint32_t bw, std::uint32_t bh, std::uint64_t first,
               std::uint32_t* out, Scratch& s) const;

    const EscapeSampler& sampler_;
    SampledImage image_;
    GradientColours gradient_;
    CountColours counts_;
    LinearLight light_;
    // The gradient's every step in linear light, for continuous colouring
    // anti-aliased.
    std::vector<std::uint64_t> linearGradient_;
    std::uint64_t linearInterior_ = 0;

    static constexpr unsigned kField = 21;
};
