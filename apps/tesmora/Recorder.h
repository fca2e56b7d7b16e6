// SPDX-License-Identifier: MIT
#pragma once

#include "HostOptions.h"
#include "TimeHistogram.h"

#include <cstdint>
#include <string>

// What a recording took: the frame step alone, in milliseconds, summarised
// in a fixed size however many frames there were.
struct RecordReport {
    TimeHistogram wallMilliseconds;
    TimeHistogram cpuMilliseconds;  // of the whole process (llvmpipe draws on threads)
    std::uint32_t picturesWritten = 0;
    // The first picture that replaced another user's file and could not
    // give it back to that user: who owns it now (OutputFile::note()).
    std::string ownerNote;
};

// Draws options.frames frames of one view off-screen and writes every
// options.every-th frame as DIR/tesmora-NNNNNN.png (NNNNNN: the frame's
// number, from 0). Each picture shows up under its name only when whole.
// False with one line in *error at the first failure, naming what failed
// and the system's reason; the picture being written is then removed and
// any earlier file of its name left as it was.
bool recordFrames(const HostOptions& options, RecordReport* report, std::string* error);

// DIR/tesmora-000041.png for frame 41.
std::string recordedPicturePath(const std::string& directory, std::uint32_t frame);
