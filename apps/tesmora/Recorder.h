// SPDX-License-Identifier: MIT
#pragma once

#include "HostOptions.h"

#include <cstdint>
#include <string>
#include <vector>

// What a recording took: the frame step alone, per frame, in milliseconds.
struct RecordReport {
    std::vector<double> wallMilliseconds;
    std::vector<double> cpuMilliseconds;  // of the whole process (llvmpipe draws on threads)
    std::uint32_t picturesWritten = 0;
};

// Draws options.frames frames of one view off-screen and writes every
// options.every-th frame as DIR/tesmora-NNNNNN.png (NNNNNN: the frame's
// number, from 0). False with a reason in *error when something failed.
bool recordFrames(const HostOptions& options, RecordReport* report, std::string* error);

// DIR/tesmora-000041.png for frame 41.
std::string recordedPicturePath(const std::string& directory, std::uint32_t frame);

double median(std::vector<double> values);
