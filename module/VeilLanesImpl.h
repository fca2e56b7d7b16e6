// SPDX-License-Identifier: MIT
#pragma once

#include "VeilLanes.h"

#include <cstring>

#if defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

// The veil written once over vectors of Lanes 32-bit lanes; each file that
// includes this builds it for its own instruction set (the portable one
// for none), so every path computes the same integers.
//
// static: each including file keeps its own copy.
namespace {

template <int Lanes>
struct VeilVectors;

#define TESMORA_VEIL_VECTORS(LANES)                                                   \
    template <>                                                                      \
    struct VeilVectors<LANES> {                                                      \
        typedef std::uint32_t Vector __attribute__((vector_size(LANES * 4)));       \
        typedef std::int32_t Mask __attribute__((vector_size(LANES * 4)));          \
        typedef std::uint16_t Ids __attribute__((vector_size(LANES * 2)));          \
    };
TESMORA_VEIL_VECTORS(4)
TESMORA_VEIL_VECTORS(8)
TESMORA_VEIL_VECTORS(16)
#undef TESMORA_VEIL_VECTORS

}  // namespace

// The looks of the drawings, one load a lane: a gather where the lanes
// have one (the looks in use are a few hundred, in the first-level cache).
template <int Lanes>
static inline typename VeilVectors<Lanes>::Vector looksOf(const std::uint32_t* looks,
                                                           typename VeilVectors<Lanes>::Vector id)
{
#if defined(__AVX512F__)
    if constexpr (Lanes == 16)
        return (typename VeilVectors<Lanes>::Vector)_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xffff,
                                                                                (__m512i)id, looks, 4);
#endif
#if defined(__AVX2__)
    if constexpr (Lanes == 8)
        return (typename VeilVectors<Lanes>::Vector)_mm256_i32gather_epi32(reinterpret_cast<const int*>(looks),
                                                                           (__m256i)id, 4);
#endif
    typename VeilVectors<Lanes>::Vector look;
    for (int lane = 0; lane < Lanes; ++lane)
        look[lane] = looks[id[lane]];
    return look;
}

template <int Lanes>
static inline void veilChunksWith(const VeilInput& input, const std::uint32_t* chunks, std::size_t count,
                                  std::uint8_t* states)
{
    using Vector = typename VeilVectors<Lanes>::Vector;
    using Mask = typename VeilVectors<Lanes>::Mask;
    using Ids = typename VeilVectors<Lanes>::Ids;
    static_assert(kVeilChunk % Lanes == 0);
    // The lit chunks lie apart, too far for the hardware to guess the next:
    // their two lines (drawing ids, shown) are fetched some chunks ahead.
    // In a running view the shown lines were last read by the display
    // server on the other core: 20 chunks ahead (some 300 ns) took the
    // program's fading frame at 1920x1080 from 0.8 to 0.7 ms; 8, enough
    // for lines only in memory, left it there.
    constexpr std::size_t kAhead = 20;
    for (std::size_t c = 0; c < count; ++c) {
        if (c + kAhead < count) {
            const std::size_t ahead = static_cast<std::size_t>(chunks[c + kAhead]) * kVeilChunk;
            __builtin_prefetch(input.drawing + ahead);
            __builtin_prefetch(input.shown + ahead, 1);
        }
        // A chunk is written whole or not at all, on every path alike.
        constexpr int kParts = kVeilChunk / Lanes;
        const std::size_t first = static_cast<std::size_t>(chunks[c]) * kVeilChunk;
        Vector id[kParts], look[kParts];
        // The flags of every lane, and a lane's drawing gone dark for good,
        // gathered into one vector and told apart after one fold of the lanes.
        constexpr std::uint32_t kGone = 1u << 26;
        Vector flags{};
        for (int part = 0; part < kParts; ++part) {
            Ids ids;
            std::memcpy(&ids, input.drawing + first + part * Lanes, sizeof ids);
            id[part] = __builtin_convertvector(ids, Vector);
            look[part] = looksOf<Lanes>(input.looks, id[part]);
            const Mask gone = ((look[part] & kLookLit) == 0u) & (id[part] != 0u);
            flags |= look[part] | (kGone & (Vector)gone);
        }
        std::uint32_t all = 0;
        for (int lane = 0; lane < Lanes; ++lane)
            all |= flags[lane];
        // Written only where a look changed: the shown pixels are half of
        // the memory a frame goes through, and are not even read.
        if (all & kLookChanged)
            for (int part = 0; part < kParts; ++part) {
                const Vector shown = 0xff000000u | (look[part] & 0x00ffffffu);
                std::memcpy(input.shown + first + part * Lanes, &shown, sizeof shown);
            }
        if (all & kGone)
            for (int part = 0; part < kParts; ++part) {
                const Ids ids = __builtin_convertvector((look[part] & kLookLit) != 0u ? id[part] : Vector{}, Ids);
                std::memcpy(input.drawing + first + part * Lanes, &ids, sizeof ids);
            }
        states[c] = static_cast<std::uint8_t>((all & kLookChanged ? kChunkChanged : 0) | (all & kLookLit ? kChunkLit : 0));
    }
}
