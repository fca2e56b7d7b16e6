// SPDX-License-Identifier: MIT
#include "CpuPicture.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint32_t kOpaque = 0xff000000u;
static_assert(kVeilChunk == RasterFrame::kRunLength, "a changed chunk is a changed run");

}  // namespace

int CpuPicture::strideFor(int width) { return (std::max(0, width) + kVeilChunk - 1) / kVeilChunk * kVeilChunk; }

void CpuPicture::reset(int width, int height, std::uint32_t* memory)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    stride_ = strideFor(width_);
    const std::size_t pixels = static_cast<std::size_t>(stride_) * height_;
    const std::size_t chunks = pixels / kVeilChunk;
    given_ = memory;
    if (given_) {
        ownShown_ = {};
        std::fill_n(given_, pixels, kOpaque);
        shown_ = given_;
    } else {
        ownShown_.assign(pixels, kOpaque);
        shown_ = ownShown_.data();
    }
    changedBits_.assign((chunks + 63) / 64, 0);
    litBits_.assign((chunks + 63) / 64, 0);
    changed_.clear();
    veil_.reset();
    drawing_ = {};
    drawings_.reset();
    whole_ = true;
    veiledOnce_ = false;
}

void CpuPicture::setVeil(std::uint32_t length)
{
    if (length == veilLength())
        return;
    if ((length == 0) != (veilLength() == 0)) {
        // Veiled pixels hold their light apart from what they show: a
        // change of kind begins on black.
        const bool veiled = length != 0;
        reset(width_, height_, given_);
        if (veiled) {
            drawing_.assign(static_cast<std::size_t>(stride_) * height_, 0);
            drawings_.emplace();
        }
    }
    // The light a pixel has now keeps 1 - 1/L of itself a frame from now
    // on: it starts anew from what it shows, within half a level.
    if (length != 0 && veil_ && veiledOnce_)
        drawings_->rebase(lastVeiled_);
    if (length == 0)
        veil_.reset();
    else
        veil_.emplace(length);
}

std::uint16_t CpuPicture::drawingFor(std::uint32_t level, std::uint32_t frame)
{
    if (const std::uint16_t id = drawings_->idFor(level, frame))
        return id;
    // Every id is in use: give back those no pixel holds any more (drawn
    // over before they went dark). Only pixels in lit chunks hold one.
    std::vector<std::uint64_t> held(VeilDrawings::kIds / 64, 0);
    forEachLitChunk([&](std::uint32_t chunk) {
        const std::size_t first = static_cast<std::size_t>(chunk) * kVeilChunk;
        for (std::size_t at = first; at < first + kVeilChunk; ++at)
            held[drawing_[at] / 64] |= std::uint64_t{1} << (drawing_[at] % 64);
    });
    const std::uint16_t last = drawings_->lastId();
    if (last)
        held[last / 64] |= std::uint64_t{1} << (last % 64);
    drawings_->keepOnly(held);
    if (const std::uint16_t id = drawings_->idFor(level, frame))
        return id;
    // More drawings still show light than there are ids (a picture drawn in
    // tens of thousands of levels at once): this one looks like the last.
    return last;
}

void CpuPicture::fill(PixelRect r, std::uint32_t level, std::uint32_t frame)
{
    fillWith(r, level, veil_ ? drawingFor(level, frame) : 0);
}

void CpuPicture::fillWith(PixelRect r, std::uint32_t level, std::uint16_t drawing)
{
    const int left = std::max(r.x, 0), right = std::min(r.x + r.width, width_);
    const int bottom = std::max(r.y, 0), top = std::min(r.y + r.height, height_);
    if (left >= right || bottom >= top)
        return;
    level &= 0x00ffffffu;
    for (int y = bottom; y < top; ++y) {
        const std::size_t row = static_cast<std::size_t>(height_ - 1 - y) * stride_;
        for (int x = left; x < right; ++x) {
            const std::size_t at = row + x;
            const auto chunk = static_cast<std::uint32_t>(at / kVeilChunk);
            if (veil_) {
                drawing_[at] = drawing;
                litBits_[chunk / 64] |= std::uint64_t{1} << (chunk % 64);
            } else if (shown_[at] != (kOpaque | level)) {
                shown_[at] = kOpaque | level;
                markChanged(chunk);
            }
        }
    }
}

void CpuPicture::prefetch(const PixelRect& r) const
{
    if (r.y >= height_ || r.y + r.height <= 0 || r.x >= width_ || r.x + r.width <= 0)
        return;
    const int left = std::max(r.x, 0);
    // The first and last rows: a point's square is two rows high.
    for (const int y : {std::max(r.y, 0), std::min(r.y + r.height, height_) - 1}) {
        const std::size_t at = static_cast<std::size_t>(height_ - 1 - y) * stride_ + left;
        if (veil_)
            __builtin_prefetch(&drawing_[at], 1);
        else
            __builtin_prefetch(&shown_[at], 1);
    }
}

void CpuPicture::fill(std::span<const PixelRect> rects, std::uint32_t level, std::uint32_t frame)
{
    // Some 16 rectangles ahead: about as many misses as a core keeps in
    // flight, each of a few hundred cycles.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < std::min(kAhead, rects.size()); ++i)
        prefetch(rects[i]);
    const std::uint16_t drawing = veil_ && !rects.empty() ? drawingFor(level, frame) : 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (i + kAhead < rects.size())
            prefetch(rects[i + kAhead]);
        fillWith(rects[i], level, drawing);
    }
}

void CpuPicture::veil(std::uint32_t frame)
{
    if (!veil_)
        return;
    veiledOnce_ = true;
    lastVeiled_ = frame;
    // Some 25 000 chunks a frame at 1920x1080: listed and sifted without a
    // check of capacity or of having been listed before on the way, in
    // lists as long as the picture has chunks (not counted first: without
    // a popcnt instruction in the baseline that count was a call a word).
    if (visit_.size() < litBits_.size() * 64) {
        visit_.resize(litBits_.size() * 64);
        states_.resize(visit_.size());
    }
    std::size_t listed = 0;
    forEachLitChunk([&](std::uint32_t chunk) { visit_[listed++] = chunk; });
    const VeilInput input{drawing_.data(), shown_, drawings_->look(frame, *veil_)};
    path_->veilChunks(input, visit_.data(), listed, states_.data());
    drawings_->releaseDark();
    // Each chunk is visited once, and drawing under a veil marks none as
    // changed: the changed ones go on the list as they are, in order.
    const std::size_t before = changed_.size();
    changed_.resize(before + listed);
    std::uint32_t* changed = changed_.data() + before;
    for (std::size_t i = 0; i < listed; ++i) {
        const std::uint32_t chunk = visit_[i];
        *changed = chunk;
        changed += (states_[i] & kChunkChanged) != 0;
        if (!(states_[i] & kChunkLit))
            litBits_[chunk / 64] &= ~(std::uint64_t{1} << (chunk % 64));
    }
    changed_.resize(static_cast<std::size_t>(changed - changed_.data()));
}

std::size_t CpuPicture::litChunks() const
{
    std::size_t count = 0;
    for (const std::uint64_t word : litBits_)
        count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

RasterFrame CpuPicture::frame() const
{
    RasterFrame frame;
    frame.pixels = shown_;
    frame.width = width_;
    frame.height = height_;
    frame.stride = stride_;
    frame.whole = whole_;
    frame.changedRuns = changed_;
    return frame;
}

void CpuPicture::clearChanges()
{
    // Under a veil no chunk has its bit set (veil() lists them apart).
    if (!veil_)
        for (const std::uint32_t chunk : changed_)
            changedBits_[chunk / 64] = 0;
    changed_.clear();
    whole_ = false;
}
