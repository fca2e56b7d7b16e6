// SPDX-License-Identifier: MIT
#pragma once

#include "HeadlessChildSurface.h"
#include "ScreenSaverDefaults.h"
#include "TesmoraView.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Settings in a directory of the test's own; a view drawing off-screen.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ScreenSaverDefaults::setStorageDirectory(directory.path().toStdString());
    }
    void TearDown() override { ScreenSaverDefaults::setStorageDirectory({}); }

    static ScreenSaverDefaults store() { return ScreenSaverDefaults::defaultsForModuleWithName("Tesmora"); }

    void storeSettings(const char* version, std::int32_t trailType, std::int32_t trailLength, std::int32_t pathType,
                       std::int32_t k)
    {
        ScreenSaverDefaults s = store();
        if (version)
            s.setObject(version, "version");
        s.setInteger(trailType, "trailType");
        s.setInteger(trailLength, "trailLength");
        s.setInteger(pathType, "pathType");
        s.setInteger(k, "k");
        ASSERT_TRUE(s.synchronize());
    }

    std::unique_ptr<TesmoraView> makeView(int width, int height, bool preview = false,
                                          PictureRenderer renderer = PictureRenderer::GL)
    {
        const Size size{float(width), float(height)};
        auto view =
            std::make_unique<TesmoraView>(Rect{Point{}, size}, preview, HeadlessChildSurface::factory(renderer));
        view->setFrameSize(size);
        return view;
    }

    static HeadlessChildSurface& surfaceOf(TesmoraView& view) { return static_cast<HeadlessChildSurface&>(*view._glview); }

    static std::size_t litPixels(TesmoraView& view)
    {
        const auto pixels = surfaceOf(view).readPixels();
        std::size_t lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        return lit;
    }

    // The largest difference of a red, green or blue level between two
    // pictures of one size (alpha is not shown and differs by path).
    static int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        int largest = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (i % 4 != 3)
                largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        return a.size() == b.size() ? largest : 256;
    }

    // llvmpipe picks one of two rasterisers per tile, and they round some
    // colours a level or a few apart; LP_PERF=no_rast_linear pins the
    // general one, and then two ways of drawing the same picture agree to
    // the bit.
    static bool rasteriserPinned()
    {
        const char* perf = std::getenv("LP_PERF");
        return perf && std::string(perf).find("no_rast_linear") != std::string::npos;
    }

    QTemporaryDir directory;
};
