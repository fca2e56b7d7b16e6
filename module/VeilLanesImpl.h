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
        typedef std::uint16_t Ages __attribute__((vector_size(LANES * 2)));         \
    };
TESMORA_VEIL_VECTORS(4)
TESMORA_VEIL_VECTORS(8)
TESMORA_VEIL_VECTORS(16)
#undef TESMORA_VEIL_VECTORS

}  // namespace

// The factors of the ages, one load a lane: a gather where the lanes have
// one (the table is some kilobytes, in the first-level cache).
template <int Lanes>
static inline typename VeilVectors<Lanes>::Vector factorsOf(const std::uint32_t* factors,
                                                             typename VeilVectors<Lanes>::Vector age)
{
#if defined(__AVX512F__)
    if constexpr (Lanes == 16)
        return (typename VeilVectors<Lanes>::Vector)_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xffff,
                                                                                (__m512i)age, factors, 4);
#endif
#if defined(__AVX2__)
    if constexpr (Lanes == 8)
        return (typename VeilVectors<Lanes>::Vector)_mm256_i32gather_epi32(reinterpret_cast<const int*>(factors),
                                                                           (__m256i)age, 4);
#endif
    typename VeilVectors<Lanes>::Vector factor;
    for (int lane = 0; lane < Lanes; ++lane)
        factor[lane] = factors[age[lane]];
    return factor;
}

template <int Lanes>
static inline bool anyLane(typename VeilVectors<Lanes>::Mask mask)
{
    std::int32_t any = 0;
    for (int lane = 0; lane < Lanes; ++lane)
        any |= mask[lane];
    return any != 0;
}

template <int Lanes>
static inline void veilChunksWith(const VeilInput& input, const std::uint32_t* chunks, std::size_t count,
                                  std::uint8_t* states)
{
    using Vector = typename VeilVectors<Lanes>::Vector;
    using Mask = typename VeilVectors<Lanes>::Mask;
    using Ages = typename VeilVectors<Lanes>::Ages;
    static_assert(kVeilChunk % Lanes == 0);
    const Vector black = Vector{} + input.blackAfter;
    const Vector frame = Vector{} + (input.frame & 0xffffu);
    // The lit chunks lie apart, too far for the hardware to guess the next:
    // their three lines (colour, frame, shown) are fetched some chunks ahead,
    // which took a third off the veil of a 1920x1080 picture.
    constexpr std::size_t kAhead = 8;
    for (std::size_t c = 0; c < count; ++c) {
        if (c + kAhead < count) {
            const std::size_t ahead = static_cast<std::size_t>(chunks[c + kAhead]) * kVeilChunk;
            __builtin_prefetch(input.colour + ahead, 1);
            __builtin_prefetch(input.drawnAt + ahead);
            __builtin_prefetch(input.shown + ahead, 1);
        }
        Mask changed{};
        Mask lit{};
        for (int part = 0; part < kVeilChunk; part += Lanes) {
            const std::size_t at = static_cast<std::size_t>(chunks[c]) * kVeilChunk + static_cast<std::size_t>(part);
            Vector colour, before;
            Ages drawnAt;
            std::memcpy(&colour, input.colour + at, sizeof colour);
            std::memcpy(&drawnAt, input.drawnAt + at, sizeof drawnAt);
            std::memcpy(&before, input.shown + at, sizeof before);
            Vector age = (frame - __builtin_convertvector(drawnAt, Vector)) & 0xffffu;
            const Mask young = age < black;
            age = young ? age : black;
            const Vector factor = factorsOf<Lanes>(input.factors, age);
            const Vector red = (((colour >> 16) & 255u) * factor + 32768u) >> 16;
            const Vector green = (((colour >> 8) & 255u) * factor + 32768u) >> 16;
            const Vector blue = ((colour & 255u) * factor + 32768u) >> 16;
            const Vector shown = 0xff000000u | (red << 16) | (green << 8) | blue;
            const Mask differs = shown != before;
            const Mask alive = young & (colour != 0u);
            changed |= differs;
            lit |= alive;
            // Written only where something changed: most chunks keep their
            // colours, and the writes are half of the memory traffic.
            if (anyLane<Lanes>(differs))
                std::memcpy(input.shown + at, &shown, sizeof shown);
            if (anyLane<Lanes>(~young & (colour != 0u))) {
                colour = young ? colour : Vector{};
                std::memcpy(input.colour + at, &colour, sizeof colour);
            }
        }
        states[c] = static_cast<std::uint8_t>((anyLane<Lanes>(changed) ? kChunkChanged : 0) |
                                              (anyLane<Lanes>(lit) ? kChunkLit : 0));
    }
}
