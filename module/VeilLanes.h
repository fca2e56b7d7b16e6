// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The picture in memory is veiled a chunk at a time: 16 neighbouring pixels
// of a row, one AVX-512 vector, two of AVX2, four of NEON.
inline constexpr int kVeilChunk = 16;

// One frame's veil over a picture of drawings. A drawing is a level drawn
// at a frame; every pixel it covered shows the same light as it ages, so a
// pixel keeps only the id of its drawing, and a frame works out what each
// drawing looks like once (VeilDrawings), not what each pixel does.
struct VeilInput {
    std::uint16_t* drawing;      // a pixel's drawing; 0 for none
    std::uint32_t* shown;        // what it shows now: 0xFFRRGGBB
    const std::uint32_t* looks;  // a drawing's look this frame, by id (below)
};

// A look: the level shown (0x00RRGGBB) and two flags. Id 0 and ids not in
// use look black, unchanged and dark.
inline constexpr std::uint32_t kLookChanged = 1u << 24;  // shown otherwise than at the last veil, or newly drawn
inline constexpr std::uint32_t kLookLit = 1u << 25;      // can still show light in a later frame

// What veilChunks says of a chunk.
enum VeilChunkState : std::uint8_t {
    kChunkChanged = 1,  // a pixel shows another level than before
    kChunkLit = 2,      // a pixel can still show light in a later frame
};

// For each chunk (its first pixel is chunks[i] x kVeilChunk): where a look
// in it changed, every pixel of the chunk shows its look (the others show
// it already), and states[i] says what changed. A pixel whose drawing is
// dark for good is given drawing 0, so that its id can be given to a new
// drawing: it is seen every frame while its chunk is lit, and so on the
// frame its drawing goes dark.
using VeilChunksFunction = void (*)(const VeilInput& input, const std::uint32_t* chunks, std::size_t count,
                                    std::uint8_t* states);

struct VeilPath {
    const char* name;
    VeilChunksFunction veilChunks;
};

const VeilPath& portableVeilPath();
#if defined(__x86_64__)
const VeilPath& avx2VeilPath();
const VeilPath& avx512VeilPath();
#elif defined(__aarch64__)
const VeilPath& neonVeilPath();
#endif

// The paths this CPU can run, the portable one first and the widest last.
struct VeilPaths {
    const VeilPath* all[3];
    int count;
};
VeilPaths availableVeilPaths();
const VeilPath& bestVeilPath();
