// SPDX-License-Identifier: MIT
// Where a frame of the picture kept in memory spends its time at
// 1920x1080, stage by stage, as the view runs them: the engine's points
// (computed and sifted, no GL), drawing them into the picture, the veil
// over the chunks that still hold light (fading trails), and bringing a
// display's image up to date (the copy into the backing store; the server's
// own copy is not here: bench/window-share.sh measures it).
//
// Counters are milliseconds a frame; times 4.5 they are the percentage of a
// core at 45 frames a second.
#include "CpuPicture.h"
#include "Julia.h"
#include "ParameterWalk.h"
#include "ShownImage.h"
#include "ViewMapping.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::uint32_t level(std::uint32_t byte) { return (byte * 255u + 128u) >> 8; }

// Args: trail type (0 erased, 1 fading), trail length, veil path (0
// portable, 1 the widest the CPU has), caches (0 warm: frames back to
// back; 1 cold: 16 MB written between frames, untimed, as the 22 ms
// between a running view's frames leave them, with a desktop around).
void BM_MemoryFrame(benchmark::State& state)
{
    constexpr int kWidth = 1920, kHeight = 1080;
    const auto trailType = static_cast<std::uint32_t>(state.range(0));
    const auto length = static_cast<std::uint32_t>(state.range(1));
    srandom(3);
    Julia engine;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    engine.setColorizer(std::move(colorizer));
    if (trailType == 0)
        engine.initTrailsWithLength(length);
    engine.drawsWithGL = false;
    engine.opaqueSquarePoints = true;
    const Size size{kWidth, kHeight};
    ViewMapping::of(size, 0).applyTo(engine);
    CpuPicture picture;
    picture.reset(kWidth, kHeight);
    picture.setVeil(trailType == 1 ? length : 0);
    if (state.range(2) == 0)
        picture.setVeilPath(portableVeilPath());
    ShownImage shown;
    QImage display(kWidth, kHeight, QImage::Format_RGB32);
    PlanePoint c{0, 0};
    std::uint32_t frame = 0;
    double points = 0, draw = 0, veil = 0, show = 0, sentPixels = 0, sentRects = 0;
    std::size_t lit = 0;
    double squareCount = 0;
    std::vector<PixelRect> squares;
    std::vector<std::uint64_t> elsewhere(state.range(3) ? (16u << 20) / 8 : 0);
    std::uint64_t stir = 0;

    auto step = [&] {
        auto start = Clock::now();
        c = walkParameter(frame, 0, 2, c);
        engine.juliaAtPointWithReal(c.x, c.y);
        engine.juliaInvWithSize(size, frame);
        points += since(start);
        start = Clock::now();
        const std::uint32_t word = engine.frameColorWord(frame);
        const std::uint32_t colour = level(word >> 24) << 16 | level((word >> 16) & 255) << 8 | level((word >> 8) & 255);
        // As the view draws them: a pass at a time.
        auto drawPass = [&](std::span<const PixelPoint> points, std::uint32_t level) {
            squares.clear();
            for (const PixelPoint& p : points)
                squares.push_back(PixelRect{p.column - 1, p.row - 1, 2, 2});
            picture.fill(squares, level, frame);
            squareCount += squares.size();
        };
        drawPass(engine.sentErasedPoints(), 0);
        drawPass(engine.sentFramePoints(), colour);
        draw += since(start);
        start = Clock::now();
        picture.veil(frame);
        veil += since(start);
        start = Clock::now();
        shown.add(picture.frame());
        for (const PixelRect& r : shown.apply(display.bits(), display.bytesPerLine(), false)) {
            sentPixels += static_cast<double>(r.width) * r.height;
            ++sentRects;
        }
        picture.clearChanges();
        show += since(start);
        lit += picture.litChunks();
        ++frame;
    };
    // Past the first frames, whose sets are small, into a typical stretch.
    for (int i = 0; i < 300; ++i)
        step();
    points = draw = veil = show = sentPixels = sentRects = 0;
    lit = 0;
    squareCount = 0;
    for (auto _ : state) {
        step();
        if (!elsewhere.empty()) {
            state.PauseTiming();
            for (std::uint64_t& word : elsewhere)
                word += ++stir;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(elsewhere.data());
    const double frames = static_cast<double>(state.iterations());
    state.counters["points ms"] = points / frames;
    state.counters["draw ms"] = draw / frames;
    state.counters["veil ms"] = veil / frames;
    state.counters["show ms"] = show / frames;
    // The squares drawn a frame, erased ones too.
    state.counters["squares"] = squareCount / frames;
    state.counters["lit chunks"] = static_cast<double>(lit) / frames;
    // What the display server copies a frame, and in how many requests.
    state.counters["sent pixels"] = sentPixels / frames;
    state.counters["sent rects"] = sentRects / frames;
}

}  // namespace

BENCHMARK(BM_MemoryFrame)
    ->ArgNames({"trail", "length", "wide", "cold"})
    ->Args({0, 20, 1, 0})
    ->Args({0, 20, 1, 1})
    ->Args({1, 20, 1, 0})
    ->Args({1, 20, 1, 1})
    ->Args({1, 20, 0, 0})
    ->Args({1, 200, 1, 1})
    ->Unit(benchmark::kMillisecond);
