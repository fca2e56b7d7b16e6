// SPDX-License-Identifier: MIT
// The sampler's lanes beside the engine's float kernels (EscapeBench.cpp).
//
// SampleLanes/maxIter/path/double: the float (0) or double (1) lanes of a
// path on the points of EscapeBench's block picture (1920 x 1088 at
// c = -0.8 + 0.156i over the full set), row by row, counts only. Its
// useful_lane_iter_per_s counts a point's count + 1 steps, or maxIter when
// it stays bounded, as Path/maxIter/path there does for the block kernel:
// the double lanes' goal is at least 45% of Path's rate.
//
// ContinuousVsBanded/maxIter: the default view at 3840 x 2160 on one thread,
// the engine's block rows coloured in bands of 32 rows against the
// sampler's float rows with the continuous value; ratio = sampler / banded
// in processor time.

#include "EscapeRows.h"
#include "EscapeSampler.h"
#include "Julia.h"
#include "SampleBatch.h"
#include "SamplePlain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1088;
constexpr float kC = -0.8f;
constexpr float kCi = 0.156f;

template <class T>
struct Picture {
    std::vector<T> xs;
    std::vector<T> ys;
    std::vector<std::uint32_t> counts;
    double useful = 0;

    explicit Picture(std::int32_t maxIter)
        : counts(kW)
    {
        const float sx = 4.0f / kW, sy = 4.0f / kH;
        for (std::uint32_t j = 0; j < kW; ++j)
            xs.push_back(static_cast<T>(std::fma(sx, static_cast<float>(j), -2.0f)));
        for (std::uint32_t k = 0; k < kH; ++k)
            ys.push_back(static_cast<T>(std::fma(-sy, static_cast<float>(k), 2.0f)));
        std::vector<std::uint32_t> ends(kW);
        std::vector<double> mags(kW);
        for (const T y : ys) {
            plainLaneRun(LaneRun<T>{xs.data(), y, kC, kCi, maxIter, kW, counts.data(), ends.data(), mags.data()});
            for (std::uint32_t j = 0; j < kW; ++j)
                useful += ends[j] == kBoundedEnd ? maxIter : counts[j] + 1.0;
        }
    }
};

template <class T>
void runPicture(const SamplePath& path, Picture<T>& p, std::int32_t maxIter)
{
    for (const T y : p.ys) {
        const LaneRun<T> run{p.xs.data(), y, kC, kCi, maxIter, kW, p.counts.data(), nullptr, nullptr};
        if constexpr (std::is_same_v<T, float>)
            path.runFloat(run);
        else
            path.runDouble(run);
        benchmark::DoNotOptimize(p.counts.data());
    }
}

template <class T>
void lanes(benchmark::State& state, const SamplePath& path)
{
    const std::int32_t maxIter = static_cast<std::int32_t>(state.range(0));
    Picture<T> p(maxIter);
    for (auto _ : state)
        runPicture(path, p, maxIter);
    state.counters["useful_lane_iter_per_s"] =
        benchmark::Counter(p.useful * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(path.name);
}

void SampleLanes(benchmark::State& state)
{
    const SamplePaths paths = availableSamplePaths();
    if (state.range(1) >= paths.count) {
        state.SkipWithError("path not available on this CPU");
        return;
    }
    const SamplePath& path = *paths.path[state.range(1)];
    if (state.range(2) == 0)
        lanes<float>(state, path);
    else
        lanes<double>(state, path);
}
BENCHMARK(SampleLanes)
    ->ArgsProduct({{256, 1000}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

double threadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void ContinuousVsBanded(benchmark::State& state)
{
    constexpr std::uint32_t w = 3840, h = 2160, kBand = 32;
    const std::int32_t maxIter = static_cast<std::int32_t>(state.range(0));
    ::srandom(1);
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(kC, kCi);
    julia.maxIter = static_cast<std::uint32_t>(maxIter);
    // The default view of tesmora-render: 4 units across the shorter side.
    julia.yUL = 2.0f;
    julia.yW = 4.0f;
    julia.xW = 4.0f * w / h;
    julia.xUL = -julia.xW / 2;
    const EscapeRows banded(julia, EscapeKind::Block, w, h);
    SampleLattice lattice;
    lattice.width = w;
    lattice.height = h;
    lattice.cRe = kC;
    lattice.cIm = kCi;
    lattice.maxIter = maxIter;
    std::string error;
    const auto sampler = makeEscapeSampler(lattice, error);
    if (!sampler) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::uint32_t> band(std::size_t{kBand} * w);
    std::vector<float> smooth(w);
    double bandSeconds = 0, sampleSeconds = 0, countSeconds = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        for (std::uint32_t first = 0; first < h; first += kBand) {
            banded.rows(first, std::min(kBand, h - first), band.data());
            benchmark::DoNotOptimize(band.data());
        }
        bandSeconds += threadSeconds() - start;
        start = threadSeconds();
        for (std::uint32_t j = 0; j < h; ++j) {
            sampler->row(j, 0, w, band.data(), smooth.data());
            benchmark::DoNotOptimize(smooth.data());
        }
        sampleSeconds += threadSeconds() - start;
        start = threadSeconds();
        for (std::uint32_t j = 0; j < h; ++j) {
            sampler->row(j, 0, w, band.data(), nullptr);
            benchmark::DoNotOptimize(band.data());
        }
        countSeconds += threadSeconds() - start;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["banded_ms"] = 1e3 * bandSeconds / n;
    state.counters["continuous_ms"] = 1e3 * sampleSeconds / n;
    state.counters["counts_only_ms"] = 1e3 * countSeconds / n;
    state.counters["ratio"] = sampleSeconds / bandSeconds;
    state.SetLabel(sampler->description());
}
BENCHMARK(ContinuousVsBanded)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
