// SPDX-License-Identifier: MIT
#include "VeilDrawings.h"

#include "VeilLanes.h"

// Ids go in from kIds - 1 down to 1, so back() starts at 1; id 0 never enters free_, since it
// means no drawing.
VeilDrawings::VeilDrawings() : drawings_(kIds), looks_(kIds, 0)
{
    // Handed out lowest first, and the latest freed first again: the looks
    // in use stay within a few cache lines.
    free_.reserve(kIds - 1);
    for (std::size_t id = kIds - 1; id >= 1; --id)
        free_.push_back(static_cast<std::uint16_t>(id));
}

std::uint16_t VeilDrawings::idFor(std::uint32_t level, std::uint32_t frame)
{
    // Only the 0x00RRGGBB bits count: levels that differ in the top byte alone are one drawing,
    // and look() tests the level for zero on its colour alone.
    level &= 0x00ffffffu;
    // Empty slots hold 0 and are skipped; a hit marks the drawing as drawn since, so the next
    // look() reports it changed even when its level shows the same.
    for (const std::uint16_t id : recent_)
        if (id != 0 && drawings_[id].level == level && drawings_[id].frame == frame) {
            drawings_[id].drawnSince = true;
            return last_ = id;
        }
    // With all 65535 ids in use the pixels get drawing 0 and show nothing of this level.
    if (free_.empty())
        return 0;
    const std::uint16_t id = free_.back();
    free_.pop_back();
    inUse_.push_back(id);
    drawings_[id] = Drawing{level, frame, 0, true, false};
    // Four slots in a ring: the fifth new drawing overwrites the oldest, e.g. nextRecent_ 3 wraps
    // to 0.
    recent_[nextRecent_] = id;
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    return last_ = id;
}

const std::uint32_t* VeilDrawings::look(std::uint32_t frame, const VeilTable& table)
{
    const std::uint32_t black = table.blackAfter();
    for (const std::uint16_t id : inUse_) {
        Drawing& d = drawings_[id];
        // Ages count on unsigned: a drawing dated after `frame` is as old as
        // can be, and dark.
        const std::uint32_t age = frame - d.frame;
        const bool young = age < black;
        std::uint32_t shown = 0;
        // Each of red (bits 16-23), green and blue is veiled on its own by the table and put back
        // at its place.
        for (const int shift : {16, 8, 0})
            shown |= table.veiled((d.level >> shift) & 255u, young ? age : black) << shift;
        // A new drawing has been drawn since: it looks changed.
        const bool changed = d.drawnSince || shown != d.shown;
        // A level-0 drawing is never lit, so releaseDark() frees it on the frame it was first
        // looked at.
        looks_[id] = shown | (changed ? kLookChanged : 0u) | (young && d.level != 0 ? kLookLit : 0u);
        d.shown = shown;
        d.drawnSince = false;
        d.seen = true;
    }
    return looks_.data();
}

void VeilDrawings::release(std::size_t at)
{
    // Swap-remove: the last id fills slot `at`, so callers walk inUse_ from the end, where the id
    // moved in was already checked.
    const std::uint16_t id = inUse_[at];
    // A freed id looks black, unchanged and dark to any pixel that still holds it.
    looks_[id] = 0;
    free_.push_back(id);
    inUse_[at] = inUse_.back();
    inUse_.pop_back();
    if (last_ == id)
        last_ = 0;
}

void VeilDrawings::releaseDark()
{
    for (std::size_t at = inUse_.size(); at-- > 0;)
        if (!(looks_[inUse_[at]] & kLookLit))
            release(at);
    // A freed id left in recent_ could match in idFor() and be handed out again without coming off
    // free_.
    forgetRecent();
}

void VeilDrawings::rebase(std::uint32_t frame)
{
    for (const std::uint16_t id : inUse_) {
        Drawing& d = drawings_[id];
        // Drawings never looked at have shown nothing yet and keep their own level and frame.
        if (!d.seen)
            continue;
        d.level = d.shown;
        d.frame = frame;
    }
    forgetRecent();
}

void VeilDrawings::keepOnly(std::span<const std::uint64_t> held)
{
    for (std::size_t at = inUse_.size(); at-- > 0;) {
        const std::uint16_t id = inUse_[at];
        // Bit id % 64 of word id / 64; `held` must have a word for every id in use.
        if (!(held[id / 64] >> (id % 64) & 1u))
            release(at);
    }
    forgetRecent();
}
