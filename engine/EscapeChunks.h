#pragma once

// The escape count of chunks of 16 points, written once for every lane
// realisation W and included once per instruction set. W provides:
//   V, kLanes (4, 8 or 16), splat, loadAligned(const float*),
//   fmadd(a, b, c) = a*b + c and fnmadd(a, b, c) = c - a*b, each rounded once,
//   square(a) = a*a + 0 rounded once,
//   greaterMask(a, b): bit l set when lane l of a > lane l of b (false for NaN).
//
// K chunks are in flight at once, each with its own iteration count, escape
// bits and output; a chunk that ends hands its place to the next chunk of
// the batch, so the vector unit never waits for the slowest chunk of a row.
//
// Everything stays in an anonymous namespace and calls no inline function
// from a shared header (only compiler builtins), so that a copy built for a
// wide instruction set can never be linked into baseline code.

#include "EscapeBatch.h"

#include <cstdint>

namespace {

// Hands out the chunks of a batch in order: segment by segment, each
// segment's chunks from the left, the lane positions of chunk k formed by k
// additions of step16 exactly as the four-lane definition forms them.
class ChunkFeed {
public:
    explicit ChunkFeed(const EscapeBatch& batch) : batch_(batch) { enter(0); }

    // The next chunk's real parts, imaginary part, first slot and live
    // lanes; false when the batch is used up.
    bool next(const float*& re, float& im, std::uint32_t*& out, std::uint32_t& live)
    {
        while (segment_ < batch_.count && chunk_ * 16 >= batch_.segments[segment_].width)
            enter(segment_ + 1);
        if (segment_ >= batch_.count)
            return false;
        const EscapeSegment& s = batch_.segments[segment_];
        if (chunk_ > 0)
            for (int l = 0; l < 16; ++l)
                pos_[l] = pos_[l] + s.step16;
        const std::int32_t left = s.width - chunk_ * 16;
        re = pos_;
        im = s.im;
        out = s.out + static_cast<std::int64_t>(chunk_) * 16;
        live = left >= 16 ? 0xFFFFu : (1u << left) - 1u;
        ++chunk_;
        return true;
    }

private:
    void enter(std::int32_t segment)
    {
        segment_ = segment;
        chunk_ = 0;
        if (segment_ < batch_.count)
            for (int l = 0; l < 16; ++l)
                pos_[l] = batch_.segments[segment_].start[l];
    }

    const EscapeBatch& batch_;
    std::int32_t segment_ = 0;
    std::int64_t chunk_ = 0;
    alignas(64) float pos_[16];
};

template <class W, int K>
struct ChunkRunner {
    using V = typename W::V;
    static constexpr int kVectors = 16 / W::kLanes;  // vectors per chunk
    static constexpr std::uint64_t kIdle = ~std::uint64_t{0};

    struct Slot {
        V z[kVectors];
        V zi[kVectors];
    };

    static void run(const EscapeBatch& batch)
    {
        if (batch.maxIter <= 0)
            return;
        const V C = W::splat(batch.cRe);
        const V CI = W::splat(batch.cIm);
        const V FOUR = W::splat(4.0f);
        const std::uint64_t maxIter = static_cast<std::uint64_t>(batch.maxIter);

        ChunkFeed feed(batch);
        Slot slot[K];
        std::uint32_t live[K];
        std::uint32_t* out[K];
        std::uint64_t begin[K];
        std::uint64_t end[K];
        int active = 0;

        // `it` counts the steps taken since the batch began; a chunk's count
        // is how many steps it had taken before the one that escaped.
        std::uint64_t it = 0;
        auto load = [&](int k) {
            const float* re;
            float im;
            if (!feed.next(re, im, out[k], live[k])) {
                live[k] = 0;
                end[k] = kIdle;
                return;
            }
            for (int v = 0; v < kVectors; ++v) {
                slot[k].z[v] = W::loadAligned(re + v * W::kLanes);
                slot[k].zi[v] = W::splat(im);
            }
            begin[k] = it;
            end[k] = it + maxIter;
            ++active;
        };
        for (int k = 0; k < K; ++k) {
            // An idle slot still steps (from zero) but has no live lane.
            for (int v = 0; v < kVectors; ++v)
                slot[k].z[v] = slot[k].zi[v] = W::splat(0.0f);
            load(k);
        }
        auto earliestEnd = [&] {
            std::uint64_t e = kIdle;
            for (int k = 0; k < K; ++k)
                e = end[k] < e ? end[k] : e;
            return e;
        };
        std::uint64_t nextEnd = earliestEnd();

        while (active > 0) {
            std::uint32_t escaped[K];
            std::uint32_t any = 0;
#pragma GCC unroll 16
            for (int k = 0; k < K; ++k) {
                std::uint32_t bits = 0;
#pragma GCC unroll 16
                for (int v = 0; v < kVectors; ++v) {
                    V& Z = slot[k].z[v];
                    V& ZI = slot[k].zi[v];
                    const V t = W::fnmadd(ZI, ZI, C);
                    const V u = W::fmadd(ZI, Z, CI);
                    const V z1 = W::fmadd(Z, Z, t);
                    const V zi1 = W::fmadd(ZI, Z, u);
                    const V mag = W::fmadd(zi1, zi1, W::square(z1));
                    Z = z1;
                    ZI = zi1;
                    bits |= W::greaterMask(mag, FOUR) << (v * W::kLanes);
                }
                escaped[k] = bits & live[k];
                any |= escaped[k];
            }
            if (any != 0) {
                for (int k = 0; k < K; ++k) {
                    std::uint32_t e = escaped[k];
                    if (e == 0)
                        continue;
                    const std::uint32_t n = static_cast<std::uint32_t>(it - begin[k]);
                    live[k] &= ~e;
                    do {
                        out[k][__builtin_ctz(e)] = n;
                        e &= e - 1;
                    } while (e != 0);
                    if (live[k] == 0) {
                        end[k] = it + 1;
                        nextEnd = it + 1;
                    }
                }
            }
            ++it;
            if (it == nextEnd) {
                for (int k = 0; k < K; ++k) {
                    if (end[k] == it) {
                        --active;
                        load(k);
                    }
                }
                nextEnd = earliestEnd();
            }
        }
    }
};

}  // namespace
