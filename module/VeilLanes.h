// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The picture in memory is veiled a chunk at a time: 16 neighbouring pixels
// of a row, one AVX-512 vector, two of AVX2, four of NEON.
inline constexpr int kVeilChunk = 16;

// One frame's veil over a picture of colours and drawing frames.
struct VeilInput {
    std::uint32_t* colour;         // level K a pixel was drawn in: 0x00RRGGBB
    const std::uint16_t* drawnAt;  // the frame it was drawn at, modulo 65536
    std::uint32_t* shown;          // what it shows now: 0xFFRRGGBB
    const std::uint32_t* factors;  // VeilTable::factors()
    std::uint32_t blackAfter;      // VeilTable::blackAfter()
    std::uint32_t frame;           // modulo 65536 as well
};

// What veilChunks says of a chunk.
enum VeilChunkState : std::uint8_t {
    kChunkChanged = 1,  // a pixel shows another level than before
    kChunkLit = 2,      // a pixel can still show light in a later frame
};

// For each chunk (its first pixel is chunks[i] x kVeilChunk): every pixel
// shows its colour veiled for its age, exactly VeilTable::veiled() for each
// channel, and states[i] says what changed. A pixel of colour 0 shows black.
// A pixel gone black has its colour set to 0: its age is kept in 16 bits,
// and it is seen every frame while its chunk is lit, so it is found gone
// long before its age could wrap (blackAfter is at most 6237).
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
