// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "FourLaneTree.h"
#include "HeadlessGLSurface.h"
#include "Julia.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

HeadlessGLSurface& surface()
{
    static std::unique_ptr<HeadlessGLSurface> s = [] {
        std::string error;
        auto made = HeadlessGLSurface::create(kWidth, kHeight, &error);
        if (!made) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, 0, 1);
        return made;
    }();
    return *s;
}

std::unique_ptr<Julia> engine(bool fourLane, std::uint32_t trailLength)
{
    auto julia = std::make_unique<Julia>();
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia->setColorizer(std::move(colorizer));
    julia->juliaAtPointWithReal(-0.4f, 0.6f);
    julia->useAltivec = fourLane;
    if (trailLength)
        julia->initTrailsWithLength(trailLength);
    return julia;
}

// A whole frame as the screen saver draws it, on llvmpipe: erase pass,
// burn-in, tree, with the GL calls; glFinish so that the rasteriser's work
// is counted too.
void frame(benchmark::State& state, bool fourLane)
{
    surface().makeCurrent();
    const auto julia = engine(fourLane, static_cast<std::uint32_t>(state.range(0)));
    std::uint32_t frameNum = 1;
    for (auto _ : state) {
        julia->juliaInvWithSize(Size{kWidth, kHeight}, frameNum++);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (fourLane ? 8188 : 8191));
}

void BM_ScalarFrame(benchmark::State& state) { frame(state, false); }
void BM_FourLaneFrame(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_ScalarFrame)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourLaneFrame)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

// The arithmetic of one frame's tree without the GL: 8191 scalar steps
// against 2047 four-lane steps on each path.
void BM_ScalarTreeSteps(benchmark::State& state)
{
    float x = 0.1f, y = 0.2f;
    for (auto _ : state) {
        for (int i = 0; i < 8191; ++i) {
            const ScalarPoint p = scalarBackwardStep(x, y, -0.4f, 0.6f);
            x = (i & 1) ? -p.x : p.x;
            y = (i & 1) ? -p.y : p.y;
        }
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * 8191);
}
BENCHMARK(BM_ScalarTreeSteps)->Unit(benchmark::kMicrosecond);

void fourLaneSteps(benchmark::State& state, const FourLanePath& path)
{
    FourLaneStep s{FillVectorFloat(0.1f, 0.2f, 0.3f, 0.4f), FillVectorFloat(0.2f, -0.1f, 0.3f, 0.5f)};
    for (auto _ : state) {
        for (int i = 0; i < 2047; ++i)
            s = path.step(-0.4f, 0.6f, s.z, s.zi);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 8188);
    state.SetLabel(path.name);
}

void BM_FourLaneTreeSteps(benchmark::State& state)
{
    const FourLanePaths paths = availableFourLanePaths();
    fourLaneSteps(state, *paths.all[state.range(0) % paths.count]);
}
BENCHMARK(BM_FourLaneTreeSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
