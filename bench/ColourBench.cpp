// SPDX-License-Identifier: MIT
// The cost of continuous colouring and of anti-aliasing on their own: the
// samples come from a stand-in that copies values computed beforehand, so
// what is timed is the gradient, the interior test and the averaging in
// light, per pixel.
#include "ContinuousRows.h"
#include "IterationLimit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// nu as a picture has them: mostly small, some inside.
std::vector<float> values(std::size_t n)
{
    std::mt19937 rng(1);
    std::exponential_distribution<float> outside(0.1f);
    std::vector<float> nu(n);
    for (float& v : nu)
        v = rng() % 8 == 0 ? kSmoothInterior : outside(rng);
    return nu;
}

class Replay final : public EscapeSampler {
public:
    Replay(std::uint32_t across, std::vector<float> nu)
        : across_(across),
          nu_(std::move(nu))
    {
    }
    void row(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* counts, float* smooth) const override
    {
        const float* from = nu_.data() + (j * across_ + first) % (nu_.size() - n);
        for (std::uint32_t k = 0; k < n; ++k)
            counts[k] = from[k] < 0 ? 0u : static_cast<std::uint32_t>(from[k]);
        if (smooth)
            std::memcpy(smooth, from, n * sizeof(float));
    }
    std::string description() const override { return "replay"; }

private:
    std::uint32_t across_;
    std::vector<float> nu_;
};

Colorizer palette()
{
    ::srandom(1);
    Colorizer c;
    c.initRandomColors();
    return c;
}

void GradientColour(benchmark::State& state)
{
    const GradientColours gradient(palette());
    const std::vector<float> nu = values(1 << 16);
    std::vector<std::uint32_t> out(nu.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < nu.size(); ++k)
            out[k] = nu[k] == kSmoothInterior ? 0u : gradient.colour(nu[k]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nu.size()));
}
BENCHMARK(GradientColour);

// Rows of 3840 pixels through ContinuousRows: the colouring's share of a
// 4K image, per pixel, at aa = range(0) (aa^2 samples a pixel), continuous
// or banded.
void SampledRowsColouring(benchmark::State& state)
{
    const Colorizer colorizer = palette();
    const std::uint32_t aa = static_cast<std::uint32_t>(state.range(0)), w = 3840, h = 64;
    const Replay replay(w * aa, values(std::size_t{w} * aa * 17 + 1));
    SampledImage image;
    image.width = w;
    image.height = h;
    image.aa = aa;
    image.colouring = state.range(1) != 0 ? SampleColouring::Bands : SampleColouring::Continuous;
    const ContinuousRows rows(replay, colorizer, image);
    std::vector<std::uint32_t> out(std::size_t{w} * h);
    for (auto _ : state) {
        rows.rows(0, h, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{w} * h);
    state.SetLabel(state.range(1) != 0 ? "bands" : "continuous");
}
BENCHMARK(SampledRowsColouring)->ArgsProduct({{1, 2, 4}, {0, 1}});

// The limit chosen for a 1920x1080 view, probes and all, on one thread:
// beside the image's own time, its share.
void IterationLimitChoice(benchmark::State& state)
{
    SampleLattice view;
    view.width = 1920;
    view.height = 1080;
    view.cRe = state.range(0) != 0 ? 0.35 : -0.8;
    view.cIm = state.range(0) != 0 ? 0.35 : 0.156;
    std::int32_t limit = 0;
    for (auto _ : state) {
        std::string error;
        limit = IterationLimit::choose(view, 1, error)->limit;
    }
    state.SetLabel("max-iter " + std::to_string(limit));
}
BENCHMARK(IterationLimitChoice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
