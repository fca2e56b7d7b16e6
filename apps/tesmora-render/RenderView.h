// SPDX-License-Identifier: MIT
#pragma once

#include "RenderOptions.h"

#include <optional>
#include <string>

// The engine's plane window for an image: upper-left corner and extent, in
// the single precision that the kernels compute in.
struct ViewWindow {
    float xUL;
    float yUL;
    float xW;
    float yW;
};

struct ResolvedView {
    ViewWindow window;
    // Empty, or one line saying that the pixel step is finer than single
    // precision resolves there.
    std::string warning;
};

// The window that the options ask for at their image size, or nothing after
// one line on `error` when that window is empty or not finite in single
// precision (or its pixel step is).
std::optional<ResolvedView> resolveView(const RenderOptions& o, std::string& error);
