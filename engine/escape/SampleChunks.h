// SPDX-License-Identifier: MIT
#pragma once

// A lane run (SampleBatch.h) for a lane realisation W, written once and
// included once per instruction set. W provides:
//   T (float or double), V, kLanes, splat, loadu, store(T*, V),
//   fmadd(a, b, c) = a*b + c and fnmadd(a, b, c) = c - a*b, rounded once,
//   mul; blend(m, a, b): b in the lanes of m, a elsewhere;
//   Mask with maskOfBits, bitsOf, none, andNot(a, b) = a & ~b, and
//   within(a, b, m): the lanes of m where not a > b (NaN stays within);
//   VI, counters of at least 32 bits, with splatCount, subCount(a, b),
//   recordWhere(old, m, now): now in the lanes of m, and
//   storeCounts(std::uint32_t*, VI): every lane, low 32 bits;
//   storeWide(double*, V): every lane as a double.
//
// K chunks of one vector each are in flight, so that the FMA chain of one
// hides behind the others; a chunk that ends hands its place to the next
// kLanes points between two steps. Each lane records the last step its point
// came through inside each circle (a masked move) instead of branching when
// it escapes, so the counts need no branch per escape. A lane follows only
// its own point: the values are the plain definition's whatever the grouping.
//
// Everything stays in an anonymous namespace and uses only compiler builtins.

#include "SampleBatch.h"

#include <cstdint>

namespace {

template <class W, int K>
struct SampleRunner {
    using T = typename W::T;
    using V = typename W::V;
    using M = typename W::Mask;
    using VI = typename W::VI;
    static constexpr int L = W::kLanes;

    static void run(const LaneRun<T>& r)
    {
        if (r.n == 0)
            return;
        if (r.maxIter <= 0) {
            for (std::uint32_t k = 0; k < r.n; ++k) {
                r.counts[k] = 0;
                if (r.ends) {
                    r.ends[k] = kBoundedEnd;
                    r.mags[k] = 0.0;
                }
            }
            return;
        }
        const bool smooth = r.ends != nullptr;
        const V C = W::splat(r.cRe), CI = W::splat(r.cIm), FOUR = W::splat(T(4)), BIG = W::splat(T(65536)),
                Y = W::splat(r.y);
        const std::uint64_t maxIter = static_cast<std::uint64_t>(r.maxIter);
        const std::uint64_t limit = maxIter + static_cast<std::uint64_t>(kSmoothMoreSteps);

        V x[K], y[K], magAt[K], magNow[K];
        M in4[K], live[K], bounded[K];
        VI last4[K], lastLive[K];
        std::uint64_t begin[K] = {};
        std::uint32_t first[K] = {};
        bool idle[K] = {};
        std::uint32_t next = 0;
        int active = 0;
        std::uint64_t it = 0;
        constexpr std::uint64_t kNever = ~std::uint64_t{0};
        // The first step count at which some chunk reaches maxIter or the
        // limit of the continuous value's run.
        std::uint64_t nextEnd = maxIter;

        auto load = [&](int c, std::uint64_t from) __attribute__((always_inline)) {
            bounded[c] = W::maskOfBits(0);
            magAt[c] = magNow[c] = W::splat(T(0));
            if (next >= r.n) {
                idle[c] = true;
                x[c] = y[c] = W::splat(T(0));
                in4[c] = live[c] = W::maskOfBits(0);
                last4[c] = lastLive[c] = W::splatCount(0);
                return;
            }
            const std::uint32_t left = r.n - next;
            if (left >= static_cast<std::uint32_t>(L)) {
                x[c] = W::loadu(r.x + next);
                in4[c] = W::maskOfBits((1u << L) - 1u);
            } else {
                alignas(64) T tail[L];
                for (int l = 0; l < L; ++l)
                    tail[l] = static_cast<std::uint32_t>(l) < left ? r.x[next + l] : T(0);
                x[c] = W::loadu(tail);
                in4[c] = W::maskOfBits((1u << left) - 1u);
            }
            live[c] = in4[c];
            y[c] = Y;
            last4[c] = lastLive[c] = W::splatCount(static_cast<std::uint32_t>(from - 1));
            begin[c] = from;
            first[c] = next;
            next += L;
            idle[c] = false;
            ++active;
        };
        // A chunk's values, computed whole and stored whole (a last chunk
        // that runs past n through a scratch copy).
        auto finish = [&](int c) __attribute__((always_inline)) {
            const VI base = W::splatCount(static_cast<std::uint32_t>(begin[c] - 1));
            const std::uint32_t lanes = r.n - first[c] < static_cast<std::uint32_t>(L) ? r.n - first[c] : L;
            const bool whole = lanes == static_cast<std::uint32_t>(L);
            alignas(64) std::uint32_t counts[L];
            alignas(64) std::uint32_t ends[L];
            alignas(64) double mags[L];
            std::uint32_t* countsAt = whole ? r.counts + first[c] : counts;
            W::storeCounts(countsAt, W::recordWhere(W::subCount(last4[c], base), bounded[c], W::splatCount(0)));
            if (smooth) {
                std::uint32_t* endsAt = whole ? r.ends + first[c] : ends;
                double* magsAt = whole ? r.mags + first[c] : mags;
                W::storeCounts(endsAt, W::recordWhere(W::subCount(lastLive[c], base), bounded[c],
                                                      W::splatCount(kBoundedEnd)));
                W::storeWide(magsAt, W::blend(bounded[c], magAt[c], W::splat(T(0))));
            }
            if (!whole) {
                for (std::uint32_t l = 0; l < lanes; ++l) {
                    r.counts[first[c] + l] = counts[l];
                    if (smooth) {
                        r.ends[first[c] + l] = ends[l];
                        r.mags[first[c] + l] = mags[l];
                    }
                }
            }
            --active;
        };

#pragma GCC unroll 16
        for (int c = 0; c < K; ++c)
            load(c, 0);

        while (active > 0) {
            const VI now = W::splatCount(static_cast<std::uint32_t>(it));
#pragma GCC unroll 16
            for (int c = 0; c < K; ++c) {
                const V t = W::fnmadd(y[c], y[c], C);
                const V u = W::fmadd(y[c], x[c], CI);
                const V x1 = W::fmadd(x[c], x[c], t);
                const V y1 = W::fmadd(y[c], x[c], u);
                const V mag = W::fmadd(y1, y1, W::mul(x1, x1));
                x[c] = x1;
                y[c] = y1;
                if (smooth) {
                    const M in = W::within(mag, FOUR, in4[c]);
                    last4[c] = W::recordWhere(last4[c], in, now);
                    const M still = W::within(mag, BIG, live[c]);
                    magAt[c] = W::blend(W::andNot(live[c], still), magAt[c], mag);
                    lastLive[c] = W::recordWhere(lastLive[c], still, now);
                    in4[c] = in;
                    live[c] = still;
                    magNow[c] = mag;
                } else {
                    in4[c] = W::within(mag, FOUR, in4[c]);
                    last4[c] = W::recordWhere(last4[c], in4[c], now);
                    live[c] = in4[c];
                }
            }
            ++it;
            // The common step: no chunk ended and none reached a step limit.
            bool ended = false;
#pragma GCC unroll 16
            for (int c = 0; c < K; ++c)
                ended = ended || (W::none(live[c]) && !idle[c]);
            if (!ended && it < nextEnd)
                continue;
            nextEnd = kNever;
#pragma GCC unroll 16
            for (int c = 0; c < K; ++c) {
                if (idle[c])
                    continue;
                const std::uint64_t steps = it - begin[c];
                if (steps == maxIter) {
                    // Points still inside after maxIter steps stayed bounded.
                    bounded[c] = in4[c];
                    live[c] = W::andNot(live[c], in4[c]);
                    in4[c] = W::maskOfBits(0);
                }
                if (smooth && steps == limit && !W::none(live[c])) {
                    magAt[c] = W::blend(live[c], magAt[c], magNow[c]);
                    lastLive[c] =
                        W::recordWhere(lastLive[c], live[c], W::splatCount(static_cast<std::uint32_t>(it - 2)));
                    live[c] = W::maskOfBits(0);
                }
                if (W::none(live[c])) {
                    finish(c);
                    load(c, it);
                }
                if (!idle[c]) {
                    const std::uint64_t at = begin[c] + (it - begin[c] < maxIter ? maxIter : limit);
                    nextEnd = at < nextEnd ? at : nextEnd;
                }
            }
        }
    }
};

}  // namespace
