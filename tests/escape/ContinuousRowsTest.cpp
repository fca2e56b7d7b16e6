// SPDX-License-Identifier: MIT
#include "ContinuousRows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Fixture {
    Colorizer colorizer;
    SampleLattice lattice;
    std::unique_ptr<EscapeSampler> sampler;

    // The rabbit's Julia set across its inside and outside, or any view.
    explicit Fixture(std::uint32_t w, std::uint32_t h, std::uint32_t aa, const char* cx = "-0.1",
                     const char* cy = "0.35", double zoom = 3)
    {
        ::srandom(4);
        colorizer.initRandomColors();
        lattice.centerX = cx;
        lattice.centerY = cy;
        lattice.zoom = zoom;
        lattice.width = w;
        lattice.height = h;
        lattice.aa = aa;
        lattice.cRe = -0.123;
        lattice.cIm = 0.745;
        lattice.maxIter = 300;
        std::string error;
        sampler = makeEscapeSampler(lattice, error);
    }

    std::vector<std::uint32_t> image(const SampledImage& s) const
    {
        const ContinuousRows rows(*sampler, colorizer, s);
        std::vector<std::uint32_t> out(std::size_t{s.width} * s.height);
        EXPECT_TRUE(rows.rows(0, s.height, out.data()));
        return out;
    }
};

SampledImage imageOf(std::uint32_t w, std::uint32_t h, std::uint32_t aa, SampleColouring colouring,
                     bool guess = false)
{
    SampledImage s;
    s.width = w;
    s.height = h;
    s.aa = aa;
    s.colouring = colouring;
    s.interior = 0x20306000u;
    s.guess = guess;
    return s;
}

// Each pixel from its samples as the definitions give it: every sample
// coloured alone (the gradient at nu, the interior colour for bounded
// points, or the count's banded colour), the pixel their average in light.
TEST(ContinuousRows, EveryPixelIsItsSamplesColouredAndAveragedInLight)
{
    for (const std::uint32_t aa : {1u, 2u, 3u})
        for (const SampleColouring colouring : {SampleColouring::Continuous, SampleColouring::Bands}) {
            const std::uint32_t w = 37, h = 23;
            const Fixture f(w, h, aa);
            const SampledImage s = imageOf(w, h, aa, colouring);
            const std::vector<std::uint32_t> got = f.image(s);
            const GradientColours gradient(f.colorizer);
            const CountColours bands(f.colorizer);
            const LinearLight light;
            std::vector<std::uint32_t> counts(w * aa);
            std::vector<float> nu(w * aa);
            int inside = 0;
            for (std::uint32_t y = 0; y < h; ++y) {
                std::vector<std::vector<std::uint32_t>> pixel(w);
                for (std::uint32_t a = 0; a < aa; ++a) {
                    f.sampler->row(y * aa + a, 0, w * aa, counts.data(), nu.data());
                    for (std::uint32_t i = 0; i < w * aa; ++i) {
                        std::uint32_t colour = 0;
                        if (colouring == SampleColouring::Bands) {
                            colour = counts[i];
                            bands.colour(&colour, 1);
                        } else {
                            colour = nu[i] == kSmoothInterior ? s.interior : gradient.colour(nu[i]);
                        }
                        inside += nu[i] == kSmoothInterior;
                        pixel[i / aa].push_back(colour);
                    }
                }
                for (std::uint32_t x = 0; x < w; ++x)
                    ASSERT_EQ(got[y * w + x], light.average(pixel[x].data(), aa * aa))
                        << "aa " << aa << " pixel " << x << "," << y;
            }
            EXPECT_GT(inside, 0);  // the fixture shows both sides of the set
        }
}

// Ranges of any size on any threads, as the band streamer cuts them, are the
// whole image: guessing too, in ranges of whole block rows.
TEST(ContinuousRows, AnySplitOnAnyThreadsIsTheWholeImage)
{
    const std::uint32_t w = 53, h = 70;
    for (const bool guess : {false, true})
        for (const std::uint32_t aa : {1u, 2u}) {
            const Fixture f(w, h, aa);
            const SampledImage s = imageOf(w, h, aa, SampleColouring::Continuous, guess);
            const std::vector<std::uint32_t> whole = f.image(s);
            const ContinuousRows rows(*f.sampler, f.colorizer, s);
            for (const std::uint32_t band : {16u, 32u, 48u}) {
                if (!guess && band == 48)
                    continue;
                std::vector<std::uint32_t> cut(whole.size());
                std::vector<std::thread> threads;
                for (std::uint32_t first = 0; first < h; first += band)
                    threads.emplace_back([&, first] {
                        EXPECT_TRUE(rows.rows(first, std::min(band, h - first), cut.data() + std::size_t{first} * w));
                    });
                for (std::thread& t : threads)
                    t.join();
                EXPECT_EQ(cut, whole) << "guess " << guess << " aa " << aa << " bands of " << band;
            }
            if (!guess) {
                // Single rows, as alignment 1 allows.
                std::vector<std::uint32_t> one(whole.size());
                for (std::uint32_t y = 0; y < h; ++y)
                    ASSERT_TRUE(rows.rows(y, 1, one.data() + std::size_t{y} * w));
                EXPECT_EQ(one, whole);
            }
        }
}

// Guessing fills only blocks whose probes are all inside, with the interior
// colour; every other pixel is computed, so a picture whose inside is one
// solid region (the rabbit's) guesses nothing wrong.
TEST(ContinuousRows, GuessingFillsTheInsideAndComputesTheRest)
{
    const std::uint32_t w = 96, h = 64;
    for (const SampleColouring colouring : {SampleColouring::Continuous, SampleColouring::Bands}) {
        const Fixture f(w, h, 1, "0", "0", 1);
        const std::vector<std::uint32_t> computed = f.image(imageOf(w, h, 1, colouring));
        const std::vector<std::uint32_t> guessed = f.image(imageOf(w, h, 1, colouring, true));
        std::size_t differ = 0;
        for (std::size_t k = 0; k < computed.size(); ++k)
            differ += computed[k] != guessed[k];
        EXPECT_LE(differ, computed.size() / 200) << static_cast<int>(colouring);
        EXPECT_EQ(ContinuousRows(*f.sampler, f.colorizer, imageOf(w, h, 1, colouring, true)).alignment(), 16u);
    }
    // A view wholly inside is one colour, and its samples are never asked
    // but for the probes.
    const Fixture inside(40, 40, 2, "0", "0.3", 50);
    const std::vector<std::uint32_t> solid = inside.image(imageOf(40, 40, 2, SampleColouring::Continuous, true));
    EXPECT_EQ(solid, std::vector<std::uint32_t>(40 * 40, 0x20306000u));
}

}  // namespace
