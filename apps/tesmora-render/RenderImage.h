// SPDX-License-Identifier: MIT
#pragma once

#include "RenderOptions.h"

#include <cstdint>
#include <functional>
#include <string>

// What a caller hears while one image is made.
struct ImageHooks {
    // Bands written of the image's bands, on the calling thread.
    std::function<void(std::uint32_t done, std::uint32_t total)> progress;
    // The bands are all computed (or the computing failed): a progress line
    // is cleared here, before any line the end of the image prints.
    std::function<void()> rendered;
    // A line about the view (a warning), said before any rendering; printed
    // on standard error when unset.
    std::function<void(const std::string& line)> note;
    // The arithmetic the samples are computed in ("double precision"), said
    // before any rendering; printed on standard error when unset.
    std::function<void(const std::string& line)> arithmetic;
};

// Whether the options' view can be rendered, without rendering it; one line
// on `error` when not, as renderImage would say it.
bool viewIsGood(const RenderOptions& o, std::string& error);

// Renders the image the options describe into the PNG file `output` (through
// a temporary file renamed when complete) and gives the exit status: 0
// written, 1 the image could not be made or written, 2 the view is bad.
// Every failure is one line on standard error; nothing is written then.
int renderImage(const RenderOptions& o, const std::string& output, const ImageHooks& hooks = {});
