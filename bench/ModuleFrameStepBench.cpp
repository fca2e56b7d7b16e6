// SPDX-License-Identifier: MIT
// The frame step as the host runs it, off-screen: one animateOneFrame()
// with the picture in memory, or in the GL (llvmpipe) with the wait for its
// rasteriser threads; both bring a display's image in memory up to date.
// CPU time counts every thread of the process, so "cpu/frame" x 45 is the
// share of one core the animation takes at 45 frames a second.
#include "FreedMemory.h"
#include "HeadlessChildSurface.h"
#include "ScreenSaverDefaults.h"
#include "TesmoraView.h"

#include <GL/gl.h>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Args: width, height, trail type, picture in memory (2), or in the GL with
// the light frame (1) or the plain one (0: smoothed points, every one sent).
void BM_FrameStep(benchmark::State& state)
{
    keepFreedMemory();  // as tesmora does
    QTemporaryDir settings;
    ScreenSaverDefaults::setStorageDirectory(settings.path().toStdString());
    {
        ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName("Tesmora");
        store.setObject("Beta 1", "version");
        store.setInteger(static_cast<int>(state.range(2)), "trailType");
        store.setInteger(20, "trailLength");
        store.setInteger(0, "pathType");
        store.setInteger(2, "k");
        store.synchronize();
    }
    srandom(1);
    const Size size{static_cast<float>(state.range(0)), static_cast<float>(state.range(1))};
    const PictureRenderer renderer = state.range(3) == 2 ? PictureRenderer::Memory : PictureRenderer::GL;
    TesmoraView view(Rect{Point{}, size}, false, HeadlessChildSurface::factory(renderer));
    view.lightFrame = state.range(3) != 0;
    view.setFrameSize(size);
    view.startAnimation();
    // Past the first frames, whose sets are small, into a typical stretch.
    for (int i = 0; i < 100; ++i)
        view.animateOneFrame();

    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        view.animateOneFrame();
        if (renderer == PictureRenderer::GL)
            glFinish();
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu/frame ms"] = benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
    state.counters["core share at 45 fps %"] =
        benchmark::Counter(cpu * 45.0 * 100.0 / static_cast<double>(state.iterations()));
    ScreenSaverDefaults::setStorageDirectory({});
}

}  // namespace

BENCHMARK(BM_FrameStep)
    ->ArgNames({"w", "h", "trail", "picture"})
    ->Args({1920, 1080, 1, 2})
    ->Args({1920, 1080, 0, 2})
    ->Args({3840, 2160, 1, 2})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 2, 1})
    ->Args({640, 480, 1, 1})
    ->Args({64, 48, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
