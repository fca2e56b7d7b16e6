// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "FourLaneTree.h"
#include "HeadlessGLSurface.h"
#include "InverseTree.h"
#include "Julia.h"
#include "PointSieve.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        return made;
    }();
    return *s;
}

// The points as the view draws them today (smoothed, size 1), or plain
// points of size 2, which this Mesa draws identically.
void setPoints(bool smooth)
{
    if (smooth) {
        glEnable(GL_POINT_SMOOTH);
        glPointSize(1.0f);
    } else {
        glDisable(GL_POINT_SMOOTH);
        glPointSize(2.0f);
    }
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

// A whole frame as the screen saver draws it, on llvmpipe with the view's
// blending: erase pass, burn-in, tree, with the GL calls; glFinish so that
// the rasteriser's work is counted too, and the CPU time of the whole
// process, llvmpipe's threads included. Arguments: ring length in frames
// (0: none); 1 to draw through the reference renderers (per-point immediate
// mode), 0 through the array renderers; 1 for smoothed points of size 1, 0
// for plain points of size 2.
void frame(benchmark::State& state, bool fourLane)
{
    surface().makeCurrent();
    setPoints(state.range(2) != 0);
    const auto julia = engine(fourLane, static_cast<std::uint32_t>(state.range(0)));
    julia->referenceDrawing = state.range(1) != 0;
    std::uint32_t frameNum = 1;
    // A ring filled once, so that the erase pass paints real points, not
    // 8192 times the pixel (0, 0) of a new ring.
    for (; frameNum <= julia->trailLength; ++frameNum)
        julia->juliaInvWithSize(Size{kWidth, kHeight}, frameNum);
    glFinish();
    for (auto _ : state) {
        julia->juliaInvWithSize(Size{kWidth, kHeight}, frameNum++);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (fourLane ? 8188 : 8191));
    state.SetLabel(std::string(julia->referenceDrawing ? "reference" : "arrays") +
                   (state.range(2) ? ", smooth" : ", plain 2"));
}

void BM_ScalarFrame(benchmark::State& state) { frame(state, false); }
void BM_FourLaneFrame(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_ScalarFrame)
    ->ArgsProduct({{0, 20}, {1, 0}, {1, 0}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourLaneFrame)
    ->ArgsProduct({{0, 20}, {1, 0}, {1, 0}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// The arithmetic of one frame's tree without the GL, as the reference
// renderers compute it: 8191 scalar steps, or 2047 four-lane steps, one
// after the other (the depth-first walk chains them), pixel mapping left out.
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

namespace {

// A root on the set, as a burn-in would leave it.
struct Root {
    float x, y;
    Float4 z, zi;
};
Root rootOnTheSet()
{
    Root r{0.1f, 0.2f, FillVectorFloat(0.1f, 0.2f, 0.3f, 0.4f), FillVectorFloat(0.2f, -0.1f, 0.3f, 0.5f)};
    for (int i = 0; i < 64; ++i) {
        const ScalarPoint p = scalarBackwardStep(r.x, r.y, -0.4f, 0.6f);
        r.x = (i & 1) ? -p.x : p.x;
        r.y = (i & 1) ? -p.y : p.y;
        const FourLaneStep s = portableFourLanePath().step(-0.4f, 0.6f, r.z, r.zi);
        r.z = s.z;
        r.zi = s.zi;
    }
    return r;
}

const InverseTreePath& treePath(benchmark::State& state)
{
    const InverseTreePaths paths = availableInverseTreePaths();
    const InverseTreePath& path = *paths.all[std::min<int>(static_cast<int>(state.range(0)), paths.count - 1)];
    state.SetLabel(path.name);
    return path;
}

}  // namespace

// The array renderers' arithmetic for one frame: every level of the tree,
// the pixel mapping and the points put in drawing order; no burn-in, no GL.
// Argument: the path, 0 portable, then the wider ones this CPU has.
void arrayTree(benchmark::State& state, bool fourLane)
{
    const InverseTreePath& path = treePath(state);
    const Root root = rootOnTheSet();
    InverseTree tree;
    const std::uint32_t count = fourLane ? InverseTree::kFourLanePoints : InverseTree::kScalarPoints;
    std::vector<PixelPoint> points(count);
    const PixelWindow window{-2.0f, 2.0f, 4.0f / kWidth, 4.0f / kHeight};
    for (auto _ : state) {
        if (fourLane)
            tree.fourLanePoints(root.z, root.zi, -0.4f, 0.6f, window, path, points.data());
        else
            tree.scalarPoints(root.x, root.y, -0.4f, 0.6f, window, path, points.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ArrayTreeScalar(benchmark::State& state) { arrayTree(state, false); }
void BM_ArrayTreeFourLane(benchmark::State& state) { arrayTree(state, true); }
BENCHMARK(BM_ArrayTreeScalar)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayTreeFourLane)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Sifting one 1920 x 1080 frame of plain points: the frame's 8192 points
// and the 8192 erased ones of a frame drawn 20 frames earlier, c having
// moved on a little. The counters say how many of them are left to draw.
void BM_PointSieve(benchmark::State& state)
{
    const Root root = rootOnTheSet();
    InverseTree tree;
    const PixelWindow window{-2.0f, 2.0f, 4.0f / kWidth, 4.0f / kHeight};
    const InverseTreePath& path = portableInverseTreePath();
    std::vector<PixelPoint> erased(InverseTree::kScalarPoints), drawn(InverseTree::kScalarPoints);
    tree.scalarPoints(root.x, root.y, -0.41f, 0.6f, window, path, erased.data());
    tree.scalarPoints(root.x, root.y, -0.4f, 0.6f, window, path, drawn.data());
    PointSieve sieve;
    for (auto _ : state) {
        sieve.sift(erased, drawn, kWidth, kHeight);
        benchmark::DoNotOptimize(sieve.drawn().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (erased.size() + drawn.size()));
    state.counters["erased left"] = static_cast<double>(sieve.erased().size());
    state.counters["drawn left"] = static_cast<double>(sieve.drawn().size());
}
BENCHMARK(BM_PointSieve)->Unit(benchmark::kMicrosecond);
