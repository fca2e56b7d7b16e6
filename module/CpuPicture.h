// SPDX-License-Identifier: MIT
#pragma once

#include "HugePageAllocator.h"
#include "PixelRect.h"
#include "RasterFrame.h"
#include "VeilDrawings.h"
#include "VeilLanes.h"
#include "VeilTable.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The view's picture kept in its own memory, for a GL that is only a
// software rasteriser (or none at all): what a frame costs is what it
// changes, never the view's area.
//
// With a veil (fading trails) every pixel keeps which drawing (a level K at
// a frame) it shows, and shows K veiled for its age in closed form
// (VeilTable): exactly, with nothing left stalled on the way to black.
// Only chunks of 16 pixels that can still show light are visited: a
// frame's points fall on some 900 positions at 1920x1080, and at a trail
// length of 20 a chunk is dark again some 125 frames after its last point.
// Without a veil drawing replaces what lay there, and erasing is drawing
// black.
//
// Rectangles are in pixels with the origin at the lower-left corner, as
// the view draws; the picture is stored top row first, as displays take it.
class CpuPicture {
public:
    CpuPicture() = default;
    // Moved, the pixels go along; a copy would show the other's.
    CpuPicture(CpuPicture&&) = default;
    CpuPicture& operator=(CpuPicture&&) = default;
    CpuPicture(const CpuPicture&) = delete;
    CpuPicture& operator=(const CpuPicture&) = delete;

    // A black picture of the size, without a veil; everything is changed.
    // It lies in `memory` where given (strideFor(width) x height pixels,
    // valid until the next reset: memory a display reads the picture from),
    // else in the picture's own.
    void reset(int width, int height, std::uint32_t* memory = nullptr);
    // Pixels a row: a whole number of chunks.
    static int strideFor(int width);
    int width() const { return width_; }
    int height() const { return height_; }

    // Fading trails of `length` frames (1 or more), or none (0). Under a
    // new length each pixel keeps 1 - 1/L of the light it shows now; a
    // change between a veil and none begins on black.
    void setVeil(std::uint32_t length);
    std::uint32_t veilLength() const { return veil_ ? veil_->length() : 0; }

    // An opaque rectangle of `level` (0x00RRGGBB), drawn at `frame`;
    // clipped to the picture.
    void fill(PixelRect r, std::uint32_t level, std::uint32_t frame);
    // fill() for each rectangle in order. A frame's points fall all over a
    // picture of megabytes, long gone from the caches since the frame
    // before: the memory of the rectangles some way ahead is fetched while
    // one is drawn, instead of waiting for each in turn (that wait was most
    // of an erased frame's drawing).
    void fill(std::span<const PixelRect> rects, std::uint32_t level, std::uint32_t frame);
    // With a veil: every pixel shows its level veiled for its age at `frame`.
    void veil(std::uint32_t frame);

    // The picture and what changed since clearChanges().
    RasterFrame frame() const;
    void clearChanges();

    // The pixel shown at (x, y), top-left origin.
    std::uint32_t shown(int x, int y) const { return shown_[static_cast<std::size_t>(y) * stride_ + x]; }
    // Chunks that can still show light: what a frame's veil visits.
    std::size_t litChunks() const;

    // The veil's lanes; the widest the CPU has unless set.
    void setVeilPath(const VeilPath& path) { path_ = &path; }

private:
    void prefetch(const PixelRect& r) const;
    // f(chunk) for each chunk that can still show light, in order.
    template <class F>
    void forEachLitChunk(F&& f) const
    {
        for (std::size_t word = 0; word < litBits_.size(); ++word)
            for (std::uint64_t bits = litBits_[word]; bits != 0; bits &= bits - 1)
                f(static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    void fillWith(PixelRect r, std::uint32_t level, std::uint16_t drawing);
    std::uint16_t drawingFor(std::uint32_t level, std::uint32_t frame);
    void markChanged(std::uint32_t chunk)
    {
        std::uint64_t& word = changedBits_[chunk / 64];
        const std::uint64_t bit = std::uint64_t{1} << (chunk % 64);
        if (!(word & bit)) {
            word |= bit;
            changed_.push_back(chunk);
        }
    }

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;  // a whole number of chunks
    template <class T>
    using Pixels = std::vector<T, HugePageAllocator<T>>;
    Pixels<std::uint32_t> ownShown_;
    std::uint32_t* shown_ = nullptr;  // ownShown_, or the memory given
    std::uint32_t* given_ = nullptr;
    Pixels<std::uint16_t> drawing_;
    std::optional<VeilDrawings> drawings_;
    std::vector<std::uint64_t> litBits_;
    std::vector<std::uint64_t> changedBits_;
    std::vector<std::uint32_t> changed_;
    bool whole_ = true;
    std::optional<VeilTable> veil_;
    bool veiledOnce_ = false;
    std::uint32_t lastVeiled_ = 0;
    const VeilPath* path_ = &bestVeilPath();
    std::vector<std::uint32_t> visit_;
    std::vector<std::uint8_t> states_;
};
