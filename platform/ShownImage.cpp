// SPDX-License-Identifier: MIT
#include "ShownImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The product is taken in long long so that the int width and height cannot overflow when
// multiplied.
long long areaOf(const PixelRect& r) { return static_cast<long long>(r.width) * r.height; }

// The smallest rectangle covering both: {0,0,64,16} and {0,16,128,16} give {0,0,128,32}.
PixelRect boundingBox(const PixelRect& a, const PixelRect& b)
{
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return PixelRect{x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

}  // namespace

void ShownImage::add(const RasterFrame& frame, bool copied)
{
    // New geometry invalidates every per-geometry table, and the next apply() sends everything.
    if (frame.width != width_ || frame.height != height_ || frame.stride != stride_) {
        width_ = frame.width;
        height_ = frame.height;
        stride_ = frame.stride;
        whole_ = true;
        runs_.clear();
        // stride_ counts pixels (pixels_ is indexed by row * stride_ + x), so a row has stride_ /
        // kRunLength runs; runSeen_ keeps one bit per run, 64 to a word, rounded up.
        const std::size_t runCount = static_cast<std::size_t>(stride_ / RasterFrame::kRunLength) * height_;
        runSeen_.assign((runCount + 63) / 64, 0);
        // Rounded up: a width of 1920 with 32-pixel tiles gives 60 columns, and a height of 1080
        // with 8-pixel rows gives 135 rows.
        tileColumns_ = (width_ + sending_.tileWidth - 1) / sending_.tileWidth;
        tileRows_ = (height_ + sending_.tileHeight - 1) / sending_.tileHeight;
        tiles_.assign(static_cast<std::size_t>(tileColumns_) * tileRows_, 0);
        // The tile of each run a row shows.
        tileOfRun_.resize(static_cast<std::size_t>((width_ + RasterFrame::kRunLength - 1) / RasterFrame::kRunLength));
        // Run r starts at pixel r * kRunLength; its tile column is that pixel divided by the tile
        // width.
        for (std::size_t run = 0; run < tileOfRun_.size(); ++run)
            tileOfRun_[run] = static_cast<std::uint16_t>(run * RasterFrame::kRunLength / sending_.tileWidth);
    }
    // Only the pointer is kept, so the frame's pixels must outlive the next apply().
    pixels_ = frame.pixels;
    if (frame.whole)
        whole_ = true;
    // runSeen_ is all zero except for the bits of the runs in runs_, so clearing just those bits
    // is enough to keep it that way.
    if (whole_) {
        // Everything goes anyway: the runs are not worth keeping.
        for (const std::uint32_t run : runs_)
            runSeen_[run / 64] = 0;
        runs_.clear();
        return;
    }
    // Tiles are marked even when nothing is copied, so that apply() without a target still knows
    // the rectangles to send.
    markTiles(frame.changedRuns);
    if (!copied)
        return;
    for (const std::uint32_t run : frame.changedRuns) {
        std::uint64_t& word = runSeen_[run / 64];
        const std::uint64_t bit = std::uint64_t{1} << (run % 64);
        // A run changed by several frames before an apply() is listed only once.
        if (word & bit)
            continue;
        word |= bit;
        runs_.push_back(run);
    }
}

void ShownImage::markTiles(std::span<const std::uint32_t> runs)
{
    const auto runsPerRow = static_cast<std::uint32_t>(stride_ / RasterFrame::kRunLength);
    // In order, mostly: the row is followed rather than divided out, and a
    // run's tile looked up, not divided out either (some 35 000 runs a
    // fading frame).
    if (tileOfRun_.empty() || runsPerRow == 0)
        return;
    // The maximum makes the first run fall outside the current row, so its row is worked out.
    std::uint32_t rowFirst = std::numeric_limits<std::uint32_t>::max();
    std::uint8_t* tiles = nullptr;
    for (const std::uint32_t run : runs) {
        if (run < rowFirst || run >= rowFirst + runsPerRow) {
            const std::uint32_t row = run / runsPerRow;
            rowFirst = row * runsPerRow;
            // A run below the picture gets no tile row and is skipped.
            tiles = row < static_cast<std::uint32_t>(height_) ? tileRowOf(static_cast<int>(row)) : nullptr;
        }
        const std::uint32_t column = run - rowFirst;
        // A column in the stride's padding, beyond the visible width, has no tile.
        if (tiles && column < tileOfRun_.size()) {
            tiles[tileOfRun_[column]] = 1;
            tilesMarked_ = true;
        }
    }
}

void ShownImage::setOverlay(Overlay slot, QImage image, QPoint at)
{
    // Converted once here, so drawOverlay() can copy rows of 4 bytes a pixel directly.
    if (!image.isNull() && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    overlays_[slot] = Placed{std::move(image), at};
    // Makes pending() true, so the moved overlay gets shown.
    overlaysMoved_ = true;
}

PixelRect ShownImage::clipped(const Placed& overlay) const
{
    if (overlay.image.isNull())
        return PixelRect{};
    const int left = std::max(0, overlay.at.x()), top = std::max(0, overlay.at.y());
    const int right = std::min(width_, overlay.at.x() + overlay.image.width());
    const int bottom = std::min(height_, overlay.at.y() + overlay.image.height());
    // Wholly outside gives an empty rectangle: at (-50,0) with a width of 40, right is -10 and
    // left is 0.
    if (right <= left || bottom <= top)
        return PixelRect{};
    return PixelRect{left, top, right - left, bottom - top};
}

void ShownImage::copyRect(PixelRect r, std::uint8_t* target, std::ptrdiff_t stride) const
{
    // The target's stride is in bytes, while stride_ is in pixels of pixels_.
    for (int row = r.y; row < r.y + r.height; ++row)
        std::memcpy(target + row * stride + static_cast<std::ptrdiff_t>(r.x) * 4,
                    pixels_ + static_cast<std::ptrdiff_t>(row) * stride_ + r.x, static_cast<std::size_t>(r.width) * 4);
}

void ShownImage::drawOverlay(const Placed& overlay, std::uint8_t* target, std::ptrdiff_t stride) const
{
    const PixelRect r = clipped(overlay);
    // An empty clip has a height of 0, so no row is copied; row - at.y() is the overlay's own
    // line.
    for (int row = r.y; row < r.y + r.height; ++row)
        std::memcpy(target + row * stride + static_cast<std::ptrdiff_t>(r.x) * 4,
                    overlay.image.constScanLine(row - overlay.at.y()) + (r.x - overlay.at.x()) * 4,
                    static_cast<std::size_t>(r.width) * 4);
}

std::vector<PixelRect> ShownImage::apply(std::uint8_t* target, std::ptrdiff_t stride, bool fresh)
{
    std::vector<PixelRect> rects;
    if (!pixels_ || width_ <= 0 || height_ <= 0)
        return rects;
    // Whether the whole picture goes out: every tile and run is dropped, and the overlays are
    // drawn without adding their rectangles, which the full one covers.
    const bool everything = whole_ || fresh;
    if (everything) {
        if (target)
            copyRect(PixelRect{0, 0, width_, height_}, target, stride);
        std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{0});
        tilesMarked_ = false;
        rects.push_back(PixelRect{0, 0, width_, height_});
        // Restores the all-zero invariant of runSeen_.
        for (const std::uint32_t run : runs_)
            runSeen_[run / 64] = 0;
        runs_.clear();
        whole_ = false;
    } else {
        const auto runsPerRow = static_cast<std::uint32_t>(stride_ / RasterFrame::kRunLength);
        // Runs mostly come in order (the veil visits the picture row by
        // row): the row is followed, not divided out, for each.
        std::uint32_t rowFirst = 0;
        int row = 0;
        // The display's image is written where the runs fall, all over it:
        // the lines of the runs some way ahead are fetched meanwhile.
        constexpr std::size_t kAhead = 16;
        auto prefetch = [&](std::uint32_t run) {
            const std::uint32_t at = run / runsPerRow;
            // The second argument asks to prefetch for writing, since the target lines are about
            // to be written.
            __builtin_prefetch(target + static_cast<std::ptrdiff_t>(at) * stride +
                                   static_cast<std::ptrdiff_t>(run - at * runsPerRow) * RasterFrame::kRunLength * 4,
                               1);
        };
        // With no target there is nothing to write, so nothing is prefetched.
        const std::size_t ahead = target ? kAhead : 0;
        for (std::size_t i = 0; i < std::min(ahead, runs_.size()); ++i)
            prefetch(runs_[i]);
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const std::uint32_t run = runs_[i];
            if (ahead && i + ahead < runs_.size())
                prefetch(runs_[i + ahead]);
            // Clearing each bit as its run is used keeps runSeen_ all zero once runs_ is cleared.
            runSeen_[run / 64] = 0;
            if (run < rowFirst || run >= rowFirst + runsPerRow) {
                // Fast path to the next row: with 480 runs a row and rowFirst at 960, run 1500
                // gives row + 1 and rowFirst 1440; any other jump divides.
                if (run >= rowFirst + runsPerRow && run < rowFirst + 2 * runsPerRow) {
                    ++row;
                    rowFirst += runsPerRow;
                } else {
                    row = static_cast<int>(run / runsPerRow);
                    rowFirst = static_cast<std::uint32_t>(row) * runsPerRow;
                }
            }
            const int x = static_cast<int>(run - rowFirst) * RasterFrame::kRunLength;
            // Runs in the stride's padding or below the picture are not shown.
            if (x >= width_ || row >= height_)
                continue;
            if (target) {
                std::uint8_t* to = target + row * stride + static_cast<std::ptrdiff_t>(x) * 4;
                const std::uint32_t* from = pixels_ + static_cast<std::ptrdiff_t>(row) * stride_ + x;
                // A fading frame copies some 35 000 runs: a whole one is a
                // copy of known size, a few instructions instead of a call.
                if (x + RasterFrame::kRunLength <= width_)
                    std::memcpy(to, from, RasterFrame::kRunLength * 4);
                else
                    std::memcpy(to, from, static_cast<std::size_t>(width_ - x) * 4);
            }
        }
        runs_.clear();
        // Tiles marked by add() become the rectangles to send, whether or not runs were copied.
        rects = rectsOfTiles();
        // Where an overlay stood, the picture shows again.
        for (const PixelRect& r : shownOverlays_)
            if (r.width > 0) {
                if (target)
                    copyRect(r, target, stride);
                rects.push_back(r);
            }
    }
    for (int slot = 0; slot < kOverlays; ++slot) {
        if (target)
            drawOverlay(overlays_[slot], target, stride);
        // Recorded so that the next apply() can bring back the picture under it.
        shownOverlays_[slot] = clipped(overlays_[slot]);
        if (shownOverlays_[slot].width > 0 && !everything)
            rects.push_back(shownOverlays_[slot]);
    }
    overlaysMoved_ = false;
    return rects;
}

std::vector<PixelRect> ShownImage::rectsOfTiles()
{
    // Tiles are cleared as they are read, so the next call sees only new marks.
    tilesMarked_ = false;
    const int tileWidth = sending_.tileWidth, tileHeight = sending_.tileHeight;
    const long long tileArea = static_cast<long long>(tileWidth) * tileHeight;
    std::vector<PixelRect> rects;
    for (int tileRow = 0; tileRow < tileRows_; ++tileRow) {
        std::uint8_t* row = &tiles_[static_cast<std::size_t>(tileRow) * tileColumns_];
        const int top = tileRow * tileHeight;
        // The last tile row may be shorter: a height of 1080 with 16-pixel tiles leaves a final
        // row at 1072 that is 8 high.
        const int height = std::min(height_, top + tileHeight) - top;
        int first = -1, last = -1;
        auto close = [&] {
            const int left = first * tileWidth;
            // The right edge is clipped to the picture's width.
            rects.push_back(PixelRect{left, top, std::min(width_, (last + 1) * tileWidth) - left, height});
        };
        for (int column = 0; column < tileColumns_; ++column) {
            if (!row[column])
                continue;
            row[column] = 0;
            // A gap of unmarked tiles is sent along while it holds fewer pixels than a request
            // costs. With kFewPixels (32 x 8 = 256 pixels a tile, 1024 a request), a gap of 3
            // tiles stays in the span and a gap of 4 splits it.
            if (first >= 0 && (column - last - 1) * tileArea >= sending_.pixelsPerRequest) {
                close();
                first = -1;
            }
            if (first < 0)
                first = column;
            last = column;
        }
        if (first >= 0)
            close();
    }
    return sending_.joinRows ? joinedRows(rects) : rects;
}

std::vector<PixelRect> ShownImage::joinedRows(const std::vector<PixelRect>& spans) const
{
    std::vector<PixelRect> rects;
    std::optional<PixelRect> open;
    for (const PixelRect& span : spans) {
        if (open) {
            const PixelRect joined = boundingBox(*open, span);
            // Joins while the pixels the join adds stay below pixelsPerRequest. With
            // kFewRectangles, spans {0,0,64,16} and {1024,16,64,16} give 1088 x 32 = 34816, less
            // 2048, which is 32768 < 65536, so they are joined.
            if (areaOf(joined) - areaOf(*open) - areaOf(span) < sending_.pixelsPerRequest) {
                open = joined;
                continue;
            }
            // A span too costly to join closes the open rectangle and starts the next one.
            rects.push_back(*open);
        }
        open = span;
    }
    if (open)
        rects.push_back(*open);
    return rects;
}
