// SPDX-License-Identifier: MIT
#pragma once

// Four-lane inverse iteration over a lane realisation L (PortableLanes,
// Avx2Lanes, NeonLanes). Included once per instruction set; everything stays
// in this translation unit.

#include "BackwardStep.h"
#include "BackwardStepLanes.h"
#include "FourLaneTree.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

// Turns a lane realisation L into the three functions of a FourLanePath. It relies on L providing
// splat, load, store, sub, div, truncate and anyNaN.
template <class L>
struct FourLaneRenderer {
    using V = typename L::V;

    using Next = LaneStep<L>;

    static Next backwardStep(V C, V CI, V Z, V ZI) { return fourLaneStepInLanes<L>(C, CI, Z, ZI); }

    // Spreads c and ci over all lanes and takes one four-lane backward step. Each lane returns one
    // root; the other root is its negation.
    static FourLaneStep step(float c, float ci, Float4 z, Float4 zi)
    {
        const Next n = backwardStep(L::splat(c), L::splat(ci), L::load(z), L::load(zi));
        return FourLaneStep{L::store(n.z), L::store(n.zi)};
    }

    // Lanes by their array, not Float4::operator[]: an inline member used here
    // would be emitted for this instruction set, where the linker could pick it
    // for every caller.
    static V seedLanes()
    {
        Float4 f;
        for (int lane = 0; lane < 4; ++lane)
            f.lane[lane] = seedCoordinate(::random());
        return L::load(f);
    }

    // Tries up to kMaxBurnInAttempts fresh seeds of kBurnInSteps steps each. A NaN in any lane of
    // either coordinate abandons the attempt and reseeds all four lanes. Branch bits are used low
    // bit first, a set bit choosing the negated root. For example, 0b101 gives negate, keep,
    // negate, after which the value is 0 and is refilled from random(). The remaining bits carry
    // over into the next attempt.
    static bool burnIn(const FourLaneFrame& frame, std::uint32_t branchBits, Float4* zOut, Float4* ziOut)
    {
        const V C = L::splat(frame.c);
        const V CI = L::splat(frame.ci);
        const V zero = L::splat(0.0f);
        for (int attempt = 0; attempt < kMaxBurnInAttempts; ++attempt) {
            V Z = seedLanes();
            V ZI = seedLanes();
            int steps = 0;
            for (; steps < kBurnInSteps; ++steps) {
                const Next n = backwardStep(C, CI, Z, ZI);
                if (L::anyNaN(n.z) || L::anyNaN(n.zi))
                    break;
                if (branchBits & 1u) {
                    // Subtracting from zero negates every lane, giving the second preimage.
                    Z = L::sub(zero, n.z);
                    ZI = L::sub(zero, n.zi);
                } else {
                    Z = n.z;
                    ZI = n.zi;
                }
                branchBits >>= 1;
                if (branchBits == 0)
                    branchBits = static_cast<std::uint32_t>(::random());
            }
            // Only a run that took every step without a NaN stores its lanes.
            if (steps == kBurnInSteps) {
                *zOut = L::store(Z);
                *ziOut = L::store(ZI);
                return true;
            }
        }
        return false;
    }

    struct Tree {
        const FourLaneFrame& frame;
        // The constants are spread over the lanes once per tree, not at every level of the
        // recursion.
        V C, CI, XUL, YUL, DX, DY, zero;

        // Draws four points, then recurses into both preimages until depth reaches 0. That makes
        // 2^(depth+1) - 1 calls of four points each; depth 2 gives 7 calls and 28 points.
        void draw(V Z, V ZI, std::uint32_t depth) const
        {
            // The same single-precision difference, quotient and truncation
            // as the scalar mapping, four lanes at a time.
            std::int32_t column[4];
            std::int32_t row[4];
            // column = trunc((z - xUL) / dx). Rows use yUL - zi because the row grows as the
            // imaginary part falls. For example, xUL = -2, dx = 0.01 and z = -1.5 give column 50.
            L::truncate(L::div(L::sub(Z, XUL), DX), column);
            L::truncate(L::div(L::sub(YUL, ZI), DY), row);
            // The ring is written round-robin and pt wraps to 0 at ptbufMax, so the oldest entries
            // are overwritten.
            if (frame.xring) {
                std::uint32_t p = *frame.pt;
                for (int lane = 0; lane < 4; ++lane) {
                    frame.xring[p] = static_cast<std::uint32_t>(column[lane]);
                    frame.yring[p] = static_cast<std::uint32_t>(row[lane]);
                    if (++p == frame.ptbufMax)
                        p = 0;
                }
                *frame.pt = p;
            }
            for (int lane = 0; lane < 4; ++lane) {
                // Once the list holds pointCapacity points, further points are left out of it but
                // still sent to GL.
                if (*frame.pointCount < frame.pointCapacity) {
                    std::int32_t* point = frame.points + 2 * (*frame.pointCount)++;
                    point[0] = column[lane];
                    point[1] = row[lane];
                }
                glVertex2i(column[lane], row[lane]);
            }
            const Next n = backwardStep(C, CI, Z, ZI);
            if (depth != 0) {
                draw(n.z, n.zi, depth - 1);
                draw(L::sub(zero, n.z), L::sub(zero, n.zi), depth - 1);
            }
        }
    };

    static void tree(const FourLaneFrame& frame, Float4 z, Float4 zi, std::uint32_t depth)
    {
        const Tree t{frame,
                     L::splat(frame.c),
                     L::splat(frame.ci),
                     L::splat(frame.xUL),
                     L::splat(frame.yUL),
                     L::splat(frame.dx),
                     L::splat(frame.dy),
                     L::splat(0.0f)};
        t.draw(L::load(z), L::load(zi), depth);
    }

    // constexpr, so each instruction set's path object is initialised as a constant.
    static constexpr FourLanePath path(const char* name) { return FourLanePath{name, step, burnIn, tree}; }
};

}  // namespace
