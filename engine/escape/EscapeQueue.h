// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeBatch.h"

#include <cstdint>

// Collects segments and hands them to the chosen path in batches, so that
// the path always has chunks of other rows or blocks to interleave with the
// one it is on, and only drains its pipeline once per batch.
class EscapeQueue {
public:
    EscapeQueue(float cRe, float cIm, std::int32_t maxIter) : cRe_(cRe), cIm_(cIm), maxIter_(maxIter) {}
    ~EscapeQueue() { flush(); }
    EscapeQueue(const EscapeQueue&) = delete;
    EscapeQueue& operator=(const EscapeQueue&) = delete;

    void add(const EscapeSegment& segment) { next() = segment; }

    // The next segment's place, to be filled in at once, before any other
    // call: a block's segment is built where it is computed from, not
    // copied there.
    EscapeSegment& next()
    {
        if (count_ == kCapacity)
            flush();
        return segments_[count_++];
    }

    // Computes every segment added so far; their slots are final afterwards.
    void flush()
    {
        if (count_ > 0)
            bestEscapePath().run(EscapeBatch{cRe_, cIm_, maxIter_, segments_, count_});
        count_ = 0;
    }

private:
    // 128 segments (24 KiB): at least 128 chunks a batch (2048 when they are
    // blocks), against the at most four that drain at its end.
    static constexpr std::int32_t kCapacity = 128;
    float cRe_;
    float cIm_;
    std::int32_t maxIter_;
    std::int32_t count_ = 0;
    EscapeSegment segments_[kCapacity];
};
