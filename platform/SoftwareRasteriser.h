// SPDX-License-Identifier: MIT
#pragma once

// Whether a GL_RENDERER string names one of Mesa's software rasterisers
// (llvmpipe, softpipe, swrast). On one of those a view keeps its picture in
// its own memory: a frame then costs what it changes, where the GL would
// blend and copy the whole view (at 1920x1080 under Xvfb, 5 to 9% of a core
// against about 1%).
bool isSoftwareRenderer(const char* renderer);
