// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// Durations in milliseconds, counted in bins of equal ratio so that a
// recording of any length keeps the same 60 KiB: 256 bins an octave from
// 1 microsecond to 2^30 microseconds (18 minutes), one bin below and one
// above. The median is the centre of the bin that holds the true one, so it
// is within half a bin, 0.14 %, of it: 0.007 ms at a frame of 5 ms, below
// the report's last digit.
class TimeHistogram {
public:
    static constexpr int kBinsPerOctave = 256;
    static constexpr int kOctaves = 30;
    static constexpr double kLowestMilliseconds = 1e-3;
    // How far median() may be from the true median, as a fraction of it,
    // for durations inside the range.
    static const double kRelativeError;

    TimeHistogram();

    void add(double milliseconds);
    std::uint64_t count() const { return count_; }
    // The duration of rank count()/2 from the shortest (the upper median
    // of an even count), as the centre of its bin; 0 when empty. Below the
    // range it answers the lower end, above it the upper end.
    double median() const;

private:
    std::vector<std::uint64_t> bins_;
    std::uint64_t count_ = 0;
};
