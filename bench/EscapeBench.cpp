// SPDX-License-Identifier: MIT
// Escape-time images of 1920 x 1088 at c = -0.8 + 0.156i over the full-set
// window: the block and scan-line renderers against a plain loop of
// juliaPixel over the same pixels, and each available path on the block
// renderer's work alone. Lane-iterations count every lane of every chunk
// step, escaped lanes included: the work the vector unit does.
//
// Compare Pixel/N with Block/N and ScanLine/N for the speed-up. A path's
// useful_lane_iter_per_s counts one lane-iteration per step that a point
// needs (its count + 1, or maxIter when it stays bounded), not the steps of
// idle or escaped lanes; FmaPeak measures, in the same run, what the FMA
// units can do at all: its lane_iter_per_s is lane FMAs per second / 6, the
// fused operations of one step.
//
// The yardstick for the block renderer is Plain/N: the plain loop with four
// 16-lane vectors in flight over the same chunks. Block/N is the engine's
// whole-image message (its result image allocated and coloured each time);
// BlockBands/N is the same picture as tesmora-render makes it on one thread,
// bands of 32 rows computed and coloured into one reused buffer.
//
// GuessVsBlock/K renders window K both ways in bands and reports the share
// of pixels that differ and the time guessing saves.

#include "CpuFeatures.h"
#include "EscapeBatch.h"
#include "EscapeKernels.h"
#include "EscapeRows.h"
#include "Julia.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__x86_64__)
double fmaPeakAvx512(std::int64_t rounds, double* sink);
void plainLoopAvx512(const EscapeBatch& batch);
#endif

namespace {

constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1088;
constexpr float kC = -0.8f;
constexpr float kCi = 0.156f;

Julia& engine(std::int64_t maxIter)
{
    static Julia julia;
    if (!julia.colorizer) {
        ::srandom(1);
        auto colorizer = std::make_unique<Colorizer>();
        colorizer->initRandomColors();
        julia.setColorizer(std::move(colorizer));
        julia.juliaAtPointWithReal(kC, kCi);
    }
    julia.maxIter = static_cast<std::uint32_t>(maxIter);
    julia.antiAlias = false;
    return julia;
}

// The chunks of the block renderer, with slots preset to a value no count
// takes, so a chunk's steps can be read back: maxIter when a point stayed
// bounded, else its largest count + 1.
struct BlockWork {
    std::vector<std::uint32_t> slots;
    std::vector<EscapeSegment> segments;

    BlockWork()
        : slots(std::size_t{kW} * kH)
    {
        const float sx = 4.0f / kW, sy = 4.0f / kH;
        for (std::uint32_t row0 = 0; row0 < kH; row0 += 16)
            for (std::uint32_t col0 = 0; col0 < kW; col0 += 16)
                for (std::uint32_t i = 0; i < 16; ++i) {
                    const float y = std::fma(-sy, static_cast<float>(row0 + i), 2.0f);
                    const float x = std::fma(sx, static_cast<float>(col0), -2.0f);
                    segments.push_back(escapeSegment(x, sx * 16.0f, 16, y, &slots[(row0 + i) * kW + col0], 16));
                }
    }

    void run(const EscapePath& path, std::int32_t maxIter)
    {
        std::fill(slots.begin(), slots.end(), UINT32_MAX);
        // In batches of 128 segments, as the renderers hand them over.
        for (std::size_t first = 0; first < segments.size(); first += 128) {
            const std::size_t count = std::min<std::size_t>(128, segments.size() - first);
            path.run(EscapeBatch{kC, kCi, maxIter, segments.data() + first, static_cast<std::int32_t>(count)});
        }
    }

    double usefulLaneIterations(std::int32_t maxIter) const
    {
        double total = 0;
        for (const std::uint32_t n : slots)
            total += n == UINT32_MAX ? maxIter : n + 1.0;
        return total;
    }
};

BlockWork& blockWork()
{
    static BlockWork work;
    return work;
}

void addRates(benchmark::State& state, double laneIterations)
{
    state.counters["useful_lane_iter_per_s"] =
        benchmark::Counter(laneIterations * state.iterations(), benchmark::Counter::kIsRate);
}

void Pixel(benchmark::State& state)
{
    const std::int32_t maxIter = static_cast<std::int32_t>(state.range(0));
    std::vector<std::int32_t> counts(std::size_t{kW} * kH);
    const float sx = 4.0f / kW, sy = 4.0f / kH;
    for (auto _ : state) {
        for (std::uint32_t k = 0; k < kH; ++k)
            for (std::uint32_t j = 0; j < kW; ++j)
                counts[k * kW + j] = juliaPixel(kC, kCi, std::fma(sx, static_cast<float>(j), -2.0f),
                                                std::fma(-sy, static_cast<float>(k), 2.0f), maxIter);
        benchmark::DoNotOptimize(counts.data());
    }
}

void Block(benchmark::State& state)
{
    Julia& julia = engine(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(julia.juliaWithSize(Size{kW, kH}, 0));
    BlockWork& work = blockWork();
    work.run(bestEscapePath(), static_cast<std::int32_t>(state.range(0)));
    addRates(state, work.usefulLaneIterations(static_cast<std::int32_t>(state.range(0))));
    state.SetLabel(bestEscapePath().name);
}

void BlockBands(benchmark::State& state)
{
    Julia& julia = engine(state.range(0));
    const EscapeRows rows(julia, EscapeKind::Block, kW, kH);
    constexpr std::uint32_t kBand = 32;
    std::vector<std::uint32_t> band(std::size_t{kBand} * kW);
    for (auto _ : state)
        for (std::uint32_t first = 0; first < kH; first += kBand) {
            rows.rows(first, std::min(kBand, kH - first), band.data());
            benchmark::DoNotOptimize(band.data());
        }
    BlockWork& work = blockWork();
    work.run(bestEscapePath(), static_cast<std::int32_t>(state.range(0)));
    addRates(state, work.usefulLaneIterations(static_cast<std::int32_t>(state.range(0))));
    state.SetLabel(bestEscapePath().name);
}

#if defined(__x86_64__)
void Plain(benchmark::State& state)
{
    if (!cpu::hasAvx512()) {
        state.SkipWithError("no AVX-512 on this CPU");
        return;
    }
    const std::int32_t maxIter = static_cast<std::int32_t>(state.range(0));
    BlockWork& work = blockWork();
    for (auto _ : state)
        for (std::size_t first = 0; first < work.segments.size(); first += 128) {
            const std::size_t count = std::min<std::size_t>(128, work.segments.size() - first);
            plainLoopAvx512(EscapeBatch{kC, kCi, maxIter, work.segments.data() + first, static_cast<std::int32_t>(count)});
        }
    work.run(bestEscapePath(), maxIter);
    addRates(state, work.usefulLaneIterations(maxIter));
}
#endif

struct GuessCase {
    float c, ci, xUL, yUL, xW, yW;
};

// Full views of a dust, of a set with a wide inside and of the rabbit, and
// a zoom into the dust's boundary, at 1920 x 1080 with square pixels.
const GuessCase kGuessCases[] = {
    {-0.8f, 0.156f, -3.5555556f, 2.0f, 7.1111111f, 4.0f},
    {-0.1f, 0.1f, -3.5555556f, 2.0f, 7.1111111f, 4.0f},
    {-0.123f, 0.745f, -3.5555556f, 2.0f, 7.1111111f, 4.0f},
    {-0.8f, 0.156f, -0.3f, 0.9f, 0.6f, 0.3375f},
};

void GuessVsBlock(benchmark::State& state)
{
    const GuessCase& g = kGuessCases[state.range(0)];
    Julia& julia = engine(state.range(1));
    julia.juliaAtPointWithReal(g.c, g.ci);
    julia.xUL = g.xUL;
    julia.yUL = g.yUL;
    julia.xW = g.xW;
    julia.yW = g.yW;
    constexpr std::uint32_t w = 1920, h = 1080, kBand = 32;
    const EscapeRows block(julia, EscapeKind::Block, w, h), guess(julia, EscapeKind::Guess, w, h);
    std::vector<std::uint32_t> a(std::size_t{w} * h), b(a.size());
    // This thread's processor time: on a shared machine the wall clock
    // also counts the time others took.
    auto cpuSeconds = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    auto render = [&](const EscapeRows& rows, std::vector<std::uint32_t>& out) {
        const double start = cpuSeconds();
        for (std::uint32_t first = 0; first < h; first += kBand)
            rows.rows(first, std::min(kBand, h - first), out.data() + std::size_t{first} * w);
        return cpuSeconds() - start;
    };
    double blockTime = 0, guessTime = 0;
    for (auto _ : state) {
        blockTime += render(block, a);
        guessTime += render(guess, b);
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i];
    state.counters["differing_pct"] = 100.0 * static_cast<double>(differing) / static_cast<double>(a.size());
    state.counters["time_saved_pct"] = 100.0 * (1.0 - guessTime / blockTime);
    julia.juliaAtPointWithReal(kC, kCi);
    julia.fullSet();
}
BENCHMARK(GuessVsBlock)->ArgsProduct({{0, 1, 2, 3}, {256, 1000}})->Unit(benchmark::kMillisecond)->MinTime(0.5);

void ScanLine(benchmark::State& state)
{
    Julia& julia = engine(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(julia.juliaScanLineWithSize(Size{kW, kH}, 0));
    state.SetLabel(bestEscapePath().name);
}

// Path number `index` of those the CPU has (0 portable, 1 AVX2, 2 AVX-512 on
// x86-64), or null after marking the benchmark skipped.
const EscapePath* pathOrSkip(benchmark::State& state, std::int64_t index)
{
    const EscapePaths paths = availableEscapePaths();
    if (index < paths.count)
        return paths.path[index];
    state.SkipWithError("path not available on this CPU");
    return nullptr;
}

void Path(benchmark::State& state)
{
    const EscapePath* chosen = pathOrSkip(state, state.range(1));
    if (!chosen)
        return;
    const EscapePath& path = *chosen;
    const std::int32_t maxIter = static_cast<std::int32_t>(state.range(0));
    BlockWork& work = blockWork();
    for (auto _ : state)
        work.run(path, maxIter);
    addRates(state, work.usefulLaneIterations(maxIter));
    state.SetLabel(path.name);
}

// Every lane busy for all maxIter steps: 256 x 256 points inside the set
// of c = -0.1 + 0.1i. Shows how close a path's inner loop comes to the FMA
// peak when no point escapes.
void Steady(benchmark::State& state)
{
    const EscapePath* chosen = pathOrSkip(state, state.range(0));
    if (!chosen)
        return;
    const EscapePath& path = *chosen;
    constexpr std::int32_t kSide = 256, kIter = 1000;
    std::vector<std::uint32_t> slots(kSide * kSide);
    std::vector<EscapeSegment> segments;
    for (std::int32_t k = 0; k < kSide; ++k)
        segments.push_back(escapeSegment(-0.1f, 0.2f, kSide, 0.1f - 0.2f * k / kSide, &slots[k * kSide], kSide));
    for (auto _ : state)
        for (std::size_t first = 0; first < segments.size(); first += 8)
            path.run(EscapeBatch{-0.1f, 0.1f, kIter, segments.data() + first, 8});
    for (std::uint32_t n : slots)
        if (n != 0)
            state.SkipWithError("a point escaped: not all lanes were busy");
    state.counters["lane_iter_per_s"] =
        benchmark::Counter(double(kSide) * kSide * kIter * state.iterations(), benchmark::Counter::kIsRate);
    state.SetLabel(path.name);
}
BENCHMARK(Steady)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

#if defined(__x86_64__)
void FmaPeak(benchmark::State& state)
{
    if (!cpu::hasAvx512()) {
        state.SkipWithError("no AVX-512 on this CPU");
        return;
    }
    double fmas = 0, sink = 0;
    for (auto _ : state)
        fmas += fmaPeakAvx512(10'000'000, &sink);
    benchmark::DoNotOptimize(sink);
    state.counters["lane_fma_per_s"] = benchmark::Counter(fmas, benchmark::Counter::kIsRate);
    state.counters["lane_iter_per_s"] = benchmark::Counter(fmas / 6, benchmark::Counter::kIsRate);
}
BENCHMARK(FmaPeak)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(Pixel)->Arg(64)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Block)->Arg(64)->Arg(256)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BlockBands)->Arg(64)->Arg(256)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
#if defined(__x86_64__)
BENCHMARK(Plain)->Arg(64)->Arg(256)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
#endif
BENCHMARK(ScanLine)->Arg(64)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Path)->ArgsProduct({{64, 256, 1000}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
