// SPDX-License-Identifier: MIT
#pragma once

#include "HeadlessChildSurface.h"
#include "ScreenSaverDefaults.h"
#include "TesmoraView.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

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

    std::unique_ptr<TesmoraView> makeView(int width, int height, bool preview = false)
    {
        const Size size{float(width), float(height)};
        auto view = std::make_unique<TesmoraView>(Rect{Point{}, size}, preview, HeadlessChildSurface::factory());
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

    QTemporaryDir directory;
};
