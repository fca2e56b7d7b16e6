// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The file names of a sequence's frames, from a name with one integer
// conversion in it: "zoom/f-%06d.png" names frame 12 "zoom/f-000012.png".
// Accepted: %d, %Nd and %0Nd (N from 1 to 20) exactly once, and %% for a
// percent sign. A width pads with zeros, with or without the 0: that is how
// ffmpeg's image2 reader expands the same pattern, so the pattern that wrote
// the frames reads them back.
class FramePattern {
public:
    // The pattern, or nothing with `why` saying what is wrong with it.
    static std::optional<FramePattern> parse(std::string_view text, std::string& why);
    // Whether a name has an integer conversion in it (%d, %6d, %06d), which
    // makes it a pattern rather than one file's name; a lone % elsewhere
    // ("50%.png") is part of a name.
    static bool looksLikePattern(std::string_view text);

    std::string name(std::uint32_t frame) const;

private:
    std::string before_;
    std::string after_;
    unsigned width_ = 0;
};
