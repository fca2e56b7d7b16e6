// SPDX-License-Identifier: MIT
#pragma once

#include "VeilTable.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The drawings of a veiled picture: a drawing is a level drawn at a frame,
// and every pixel it covered shows the same light as it ages. A frame
// works out each drawing's look once (VeilLanes.h), and the pixels only
// gather their drawing's. A running view makes two drawings a frame (the
// points and the marker), and a drawing is dark within L ln 512 frames:
// some 250 in use at a trail length of 20, 12 500 at 1000, in 16-bit ids.
class VeilDrawings {
public:
    static constexpr std::size_t kIds = 65536;  // id 0 is no drawing

    VeilDrawings();

    // The id for `level` (0x00RRGGBB) drawn at `frame`, about to cover
    // pixels: the drawing looks changed at the next veil. 0 when every id
    // is in use; keepOnly() can give back the ids no pixel holds.
    std::uint16_t idFor(std::uint32_t level, std::uint32_t frame);
    // The id given last (0 when none is in use).
    std::uint16_t lastId() const { return last_; }

    // Every drawing's look at `frame` (kLookChanged, kLookLit), by id.
    const std::uint32_t* look(std::uint32_t frame, const VeilTable& table);
    // Right after the looks were shown: the ids of drawings dark for good
    // are free again (their pixels were given id 0).
    void releaseDark();
    // Under a new veil: each drawing seen at a veil so far keeps the light it
    // showed at `frame`, the last frame veiled, and ages from there.
    void rebase(std::uint32_t frame);
    // Frees every drawing whose id `held` does not have.
    void keepOnly(std::span<const std::uint64_t> held);
    std::size_t inUse() const { return inUse_.size(); }

private:
    struct Drawing {
        std::uint32_t level = 0;
        std::uint32_t frame = 0;
        std::uint32_t shown = 0;  // the level it showed at the last veil
        bool drawnSince = false;  // covered pixels since the last veil
        bool seen = false;        // looked at in a veil
    };
    void release(std::size_t at);
    void forgetRecent() { recent_.fill(0); }

    std::vector<Drawing> drawings_;
    std::vector<std::uint32_t> looks_;
    std::vector<std::uint16_t> inUse_;
    std::vector<std::uint16_t> free_;
    // A frame draws its points pass after pass in one level: the drawings
    // given last are found again without a search.
    std::array<std::uint16_t, 4> recent_{};
    std::size_t nextRecent_ = 0;
    std::uint16_t last_ = 0;
};
