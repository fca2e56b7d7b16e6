// SPDX-License-Identifier: MIT
#pragma once

#include "RenderOptions.h"

class Progress;

// Renders the frames of the zoom sequence the options describe (frames > 0,
// a valid pattern in `output`), each through renderImage, and gives the exit
// status: 0 all written, else the first failing frame's status, after which
// no frame is tried. The views of the range's first and last frames are
// checked before anything is written. `progress` counts frames and bands.
int renderSequence(const RenderOptions& o, Progress& progress);
