// SPDX-License-Identifier: MIT
#pragma once

// The escape count of chunks of 16 points, written once for every lane
// realisation W and included once per instruction set. W provides:
//   V, kLanes (4, 8 or 16), splat, add, loadAligned(const float*),
//   fmadd(a, b, c) = a*b + c and fnmadd(a, b, c) = c - a*b, each rounded once,
//   square(a) = a*a + 0 rounded once,
//   storeAligned(float*, V), insert(v, lane, f): v with f in that lane;
//   Mask (a lane mask) with maskOfBits, bitsOf, none, andNot(a, b) = a & ~b,
//   stillWithin(a, b, m): the lanes of m where not a > b (so NaN stays in);
//   VI (32-bit counters) with splatCount, insertCount(v, lane, n),
//   recordWhere(old, m, now): now in the lanes of m, and storeCounts(out, m,
//   recorded, base): out[l] = recorded - base for the lanes l of m, no other
//   slot touched.
//
// Every lane follows its own point and stores only that point's count, so a
// path may group the points as it likes and still give the definition's
// counts exactly. Two phases:
//  - Chunks: K chunks of 16 are in flight at once, each with its own step
//    count, escape bits and output; a chunk that ends hands its place to the
//    next chunk of the batch. Most points outside the set escape within a
//    few steps, and a whole chunk with them, so this costs little.
//  - Survivors: a chunk that has taken kHandOver steps and still has live
//    points hands those on, with their current z, instead of dragging 16
//    lanes along for up to maxIter steps for the sake of one point. The
//    survivors run lane by lane, N vectors in flight, each lane taking the
//    next survivor within a few steps of its own having escaped or reached
//    maxIter. Near and inside the set (the costly part of an image at a high
//    maxIter) no lane then idles for long beside a point that is still
//    going.
// In both, each lane records the last step its point came through inside
// the circle (a masked move), and its count is read from that record once
// it is out, rather than handled by a branch when it escapes: lanes escape
// at unforeseeable steps, and a branch per escape would be a mispredicted
// branch per escape.
//
// Everything stays in an anonymous namespace and calls no inline function
// from a shared header (only compiler builtins), so that a copy built for a
// wide instruction set can never be linked into baseline code.

#include "EscapeBatch.h"

#include <cstdint>

namespace {

// Hands out the chunks of a batch in order: segment by segment, line by
// line, each line's chunks from the left, the lane positions of chunk k formed by k
// additions of step16 exactly as the four-lane definition forms them. The
// positions stay in vectors: written lane by lane and read back whole, they
// would stall every chunk on a failed store-to-load forward.
template <class W>
class ChunkFeed {
public:
    using V = typename W::V;
    static constexpr int kVectors = 16 / W::kLanes;

    explicit ChunkFeed(const EscapeBatch& batch) : batch_(batch)
    {
        for (V& p : pos_)
            p = W::splat(0.0f);
    }

    // The next chunk's real parts, imaginary part, first slot and live
    // lanes; false when the batch is used up.
    bool next(V* re, float& im, std::uint32_t*& out, std::uint32_t& live)
    {
        for (;;) {
            if (segment_ >= batch_.count)
                return false;
            const EscapeSegment& s = batch_.segments[segment_];
            if (chunk_ * 16 < s.width && row_ < s.rows)
                break;
            chunk_ = 0;
            if (++row_ >= s.rows) {
                row_ = 0;
                ++segment_;
            }
        }
        const EscapeSegment& s = batch_.segments[segment_];
        for (int v = 0; v < kVectors; ++v) {
            pos_[v] = chunk_ == 0 ? W::loadAligned(s.start + v * W::kLanes) : W::add(pos_[v], W::splat(s.step16));
            re[v] = pos_[v];
        }
        const std::int64_t left = s.width - chunk_ * 16;
        im = s.im[row_];
        out = s.out + static_cast<std::uint64_t>(row_) * s.rowStride + chunk_ * 16;
        live = left >= 16 ? 0xFFFFu : (1u << left) - 1u;
        ++chunk_;
        return true;
    }

private:
    const EscapeBatch& batch_;
    std::int32_t segment_ = 0;
    std::int32_t row_ = 0;
    std::int64_t chunk_ = 0;
    V pos_[kVectors];
};

// Points that outlived their chunk's first kHandOver steps, with their z
// after those steps and their slot.
struct Survivors {
    static constexpr int kCapacity = 2048;
    alignas(64) float re[kCapacity];
    alignas(64) float im[kCapacity];
    std::uint32_t* dst[kCapacity];
    int count = 0;
};

// Steps a chunk takes before its live points go on lane by lane: long enough
// that the chunks of points outside the set end on their own, short enough
// that a chunk with one point inside the set wastes little. Below
// kSurvivorsFrom chunks run to the end. Measured with AVX-512 on the 1920 x
// 1088 picture of the benchmark, in useful lane-iterations a second: handing
// over after 48 steps from maxIter 128 on gave 3.8 G at maxIter 256 and 4.7 G
// at 1000; chunks to the end 6.0 G and 4.1 G; handing over after 160 steps
// from 512 on 6.1 G and 5.3 G (96 after 384, 128 after 400, 192 after 600
// and 256 after 512 within 0.2 G of it).
constexpr std::uint32_t kHandOver = 160;
constexpr std::uint32_t kSurvivorsFrom = 512;

template <class W, int K, int N>
struct EscapeRunner {
    using V = typename W::V;
    static constexpr int kVectors = 16 / W::kLanes;  // vectors per chunk
    static constexpr int kLanes = N * W::kLanes;     // survivor lanes in flight
    static constexpr std::uint64_t kIdle = ~std::uint64_t{0};

    struct Constants {
        V C, CI, FOUR;
    };

    // One step of a vector of points: the lanes of `live` that did not
    // escape.
    static typename W::Mask step(const Constants& k, V& Z, V& ZI, typename W::Mask live)
    {
        const V t = W::fnmadd(ZI, ZI, k.C);
        const V u = W::fmadd(ZI, Z, k.CI);
        const V z1 = W::fmadd(Z, Z, t);
        const V zi1 = W::fmadd(ZI, Z, u);
        const V mag = W::fmadd(zi1, zi1, W::square(z1));
        Z = z1;
        ZI = zi1;
        return W::stillWithin(mag, k.FOUR, live);
    }

    // The survivors, each from `offset` steps on, for at most `steps` more.
    // As in the chunks, an escape costs no branch. Every kReview steps the lanes whose point escaped or took
    // all its steps are settled and take the next survivor, so a lane idles
    // for fewer than kReview steps of a point's hundreds; a branch every
    // kReview steps is one the CPU foresees.
    static void runSurvivors(const Constants& k, Survivors& s, std::uint32_t offset, std::uint64_t steps)
    {
        using M = typename W::Mask;
        using VI = typename W::VI;
        constexpr int kReview = 8;
        constexpr std::uint32_t kAll = (1u << W::kLanes) - 1u;
        V z[N];
        V zi[N];
        M alive[N];
        VI lastIn[N];
        std::uint32_t holds[N];  // lanes that have a point
        std::uint32_t* dst[kLanes];
        std::uint64_t begin[kLanes];
        int next = 0;
        int busy = 0;
        std::uint64_t it = 0;
        std::uint64_t nextEnd = kIdle;
        // Lane b of vector v takes the next survivor, its first step being
        // `from`; a lane left without one holds NaN and has no point.
        auto take = [&](int v, int b, std::uint64_t from) __attribute__((always_inline)) {
            const int l = v * W::kLanes + b;
            if (next < s.count) {
                z[v] = W::insert(z[v], b, s.re[next]);
                zi[v] = W::insert(zi[v], b, s.im[next]);
                dst[l] = s.dst[next];
                begin[l] = from;
                lastIn[v] = W::insertCount(lastIn[v], b, static_cast<std::uint32_t>(from - 1));
                nextEnd = from + steps < nextEnd ? from + steps : nextEnd;
                holds[v] |= 1u << b;
                ++next;
                ++busy;
            } else {
                z[v] = W::insert(z[v], b, __builtin_nanf(""));
                zi[v] = W::insert(zi[v], b, __builtin_nanf(""));
                dst[l] = nullptr;
                holds[v] &= ~(1u << b);
            }
        };
#pragma GCC unroll 16
        for (int v = 0; v < N; ++v) {
            z[v] = zi[v] = W::splat(0.0f);
            lastIn[v] = W::splatCount(0);
            holds[v] = 0;
            for (int b = 0; b < W::kLanes; ++b)
                take(v, b, 0);
            alive[v] = W::maskOfBits(holds[v]);
        }

        while (busy > 0) {
            for (int r = 0; r < kReview; ++r) {
                const VI now = W::splatCount(static_cast<std::uint32_t>(it));
#pragma GCC unroll 16
                for (int v = 0; v < N; ++v) {
                    alive[v] = step(k, z[v], zi[v], alive[v]);
                    lastIn[v] = W::recordWhere(lastIn[v], alive[v], now);
                }
                ++it;
            }
            // A point whose recorded escape came after its last step, or
            // that took all its steps, stayed bounded: no count.
            const bool deadline = it >= nextEnd;
            if (deadline)
                nextEnd = kIdle;
#pragma GCC unroll 16
            for (int v = 0; v < N; ++v) {
                const std::uint32_t aliveBits = W::bitsOf(alive[v]);
                std::uint32_t settle = holds[v] & ~aliveBits & kAll;
                if (deadline) {
                    for (std::uint32_t e = holds[v] & ~settle; e != 0; e &= e - 1) {
                        const int l = v * W::kLanes + __builtin_ctz(e);
                        if (it - begin[l] >= steps)
                            settle |= e & -e;
                        else if (begin[l] + steps < nextEnd)
                            nextEnd = begin[l] + steps;
                    }
                }
                if (settle == 0)
                    continue;
                alignas(64) std::uint32_t at[W::kLanes];
                W::storeCounts(at, W::maskOfBits(kAll), lastIn[v], 0);
                for (std::uint32_t e = settle; e != 0; e &= e - 1) {
                    const int b = __builtin_ctz(e);
                    const int l = v * W::kLanes + b;
                    const std::uint32_t n = at[b] + 1 - static_cast<std::uint32_t>(begin[l]);
                    if (!(aliveBits & (1u << b)) && n < steps)
                        *dst[l] = offset + n;
                    --busy;
                    take(v, b, it);
                }
                alive[v] = W::maskOfBits(holds[v]);
            }
        }
        s.count = 0;
    }

    static void run(const EscapeBatch& batch)
    {
        if (batch.maxIter <= 0)
            return;
        using M = typename W::Mask;
        using VI = typename W::VI;
        const Constants k{W::splat(batch.cRe), W::splat(batch.cIm), W::splat(4.0f)};
        const std::uint64_t maxIter = static_cast<std::uint64_t>(batch.maxIter);
        // Below kSurvivorsFrom a chunk's slowest point costs little more
        // than handing its survivors on would.
        const std::uint64_t chunkSteps = maxIter < kSurvivorsFrom ? maxIter : kHandOver;

        ChunkFeed<W> feed(batch);
        Survivors survivors;
        // The chunks' points stay in registers from the first step to the
        // last, a chunk that ends being replaced between two steps; its
        // counts are stored from the recorded steps when it ends.
        V z[K][kVectors];
        V zi[K][kVectors];
        M live[K][kVectors];
        M first[K][kVectors];  // live lanes when the chunk began
        VI lastIn[K][kVectors];
        std::uint32_t* out[K];
        std::uint64_t begin[K];
        std::uint64_t end[K];
        int active = 0;

        // `it` counts the steps taken since the batch began; a point's count
        // is how many steps its chunk had taken before the one in which it
        // escaped.
        std::uint64_t it = 0;
        std::uint64_t nextEnd = kIdle;
        auto load = [&](int c, std::uint64_t from) __attribute__((always_inline)) {
            float im = 0.0f;
            std::uint32_t bits = 0;
            if (!feed.next(z[c], im, out[c], bits)) {
                // Idle from now on: no live lane, and never at its end.
                for (int v = 0; v < kVectors; ++v)
                    z[c][v] = W::splat(0.0f);
                out[c] = nullptr;
                begin[c] = from;
                end[c] = kIdle;
            } else {
                begin[c] = from;
                end[c] = from + chunkSteps;
                nextEnd = end[c] < nextEnd ? end[c] : nextEnd;
                ++active;
            }
            for (int v = 0; v < kVectors; ++v) {
                zi[c][v] = W::splat(im);
                live[c][v] = first[c][v] = W::maskOfBits(bits >> (v * W::kLanes));
                lastIn[c][v] = W::splatCount(static_cast<std::uint32_t>(from - 1));
            }
        };
        // The counts of the chunk's escaped points, its end reached.
        auto storeCounts = [&](int c) __attribute__((always_inline)) {
            for (int v = 0; v < kVectors; ++v)
                W::storeCounts(out[c] + v * W::kLanes, W::andNot(first[c][v], live[c][v]), lastIn[c][v],
                               static_cast<std::uint32_t>(begin[c] - 1));
        };
        // A chunk that used up its steps: its live points go on as survivors.
        auto handOver = [&](int c) __attribute__((always_inline)) {
            if (chunkSteps == maxIter)
                return;
            std::uint32_t bits = 0;
            for (int v = 0; v < kVectors; ++v)
                bits |= W::bitsOf(live[c][v]) << (v * W::kLanes);
            if (bits == 0)
                return;
            alignas(64) float re[16];
            alignas(64) float im[16];
            for (int v = 0; v < kVectors; ++v) {
                W::storeAligned(re + v * W::kLanes, z[c][v]);
                W::storeAligned(im + v * W::kLanes, zi[c][v]);
            }
            for (std::uint32_t e = bits; e != 0; e &= e - 1) {
                if (survivors.count == Survivors::kCapacity)
                    runSurvivors(k, survivors, static_cast<std::uint32_t>(chunkSteps), maxIter - chunkSteps);
                const int l = __builtin_ctz(e);
                survivors.re[survivors.count] = re[l];
                survivors.im[survivors.count] = im[l];
                survivors.dst[survivors.count] = out[c] + l;
                ++survivors.count;
            }
        };
#pragma GCC unroll 16
        for (int c = 0; c < K; ++c)
            load(c, 0);

        while (active > 0) {
            const VI now = W::splatCount(static_cast<std::uint32_t>(it));
            bool anyDone = false;
            bool done[K];
#pragma GCC unroll 16
            for (int c = 0; c < K; ++c) {
                bool alive = false;
#pragma GCC unroll 16
                for (int v = 0; v < kVectors; ++v) {
                    live[c][v] = step(k, z[c][v], zi[c][v], live[c][v]);
                    lastIn[c][v] = W::recordWhere(lastIn[c][v], live[c][v], now);
                    alive = alive || !W::none(live[c][v]);
                }
                // An idle slot has no live lane and never ends again.
                done[c] = !alive && end[c] != kIdle;
                anyDone = anyDone || done[c];
            }
            if (anyDone) {
#pragma GCC unroll 16
                for (int c = 0; c < K; ++c) {
                    if (done[c]) {
                        storeCounts(c);
                        --active;
                        load(c, it + 1);
                    }
                }
            }
            if (++it != nextEnd)
                continue;
            nextEnd = kIdle;
#pragma GCC unroll 16
            for (int c = 0; c < K; ++c) {
                if (end[c] == it) {
                    storeCounts(c);
                    --active;
                    handOver(c);
                    load(c, it);
                } else if (end[c] < nextEnd) {
                    nextEnd = end[c];
                }
            }
        }
        if (survivors.count > 0)
            runSurvivors(k, survivors, static_cast<std::uint32_t>(chunkSteps), maxIter - chunkSteps);
    }
};

}  // namespace
