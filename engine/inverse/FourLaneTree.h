// SPDX-License-Identifier: MIT
#pragma once

#include "Float4.h"

#include <cstdint>

// What a four-lane frame needs from the engine, as plain values, so that the
// paths built for wider instruction sets share no inline code with the rest.
struct FourLaneFrame {
    float c;
    float ci;
    float xUL;
    float yUL;
    float dx;
    float dy;
    // The trail ring; null when the engine holds none.
    std::uint32_t* xring;
    std::uint32_t* yring;
    std::uint32_t* pt;
    std::uint32_t ptbufMax;
    // Where the drawn points go, column and row pairs in the order drawn,
    // pointCapacity of them at most; *pointCount counts them.
    std::int32_t* points;
    std::uint32_t* pointCount;
    std::uint32_t pointCapacity;
};

struct FourLaneStep {
    Float4 z;
    Float4 zi;
};

// One realisation of four-lane inverse iteration. Every path gives the same
// bits: the estimates are exact values rounded to 12 bits, and each fused
// step is fused on every path.
struct FourLanePath {
    const char* name;
    // The four-lane backward step from (z, zi) for c = c + i ci.
    FourLaneStep (*step)(float c, float ci, Float4 z, Float4 zi);
    // Seeds and burn-in, drawing from random(); false when every attempt met a
    // NaN (a non-finite c), and the frame then draws nothing.
    bool (*burnIn)(const FourLaneFrame& frame, std::uint32_t branchBits, Float4* z, Float4* zi);
    // The preimage tree of four points, depth levels down, inside an open
    // GL point batch.
    void (*tree)(const FourLaneFrame& frame, Float4 z, Float4 zi, std::uint32_t depth);
};

const FourLanePath& portableFourLanePath();
#if defined(__x86_64__)
const FourLanePath& avx2FourLanePath();
#elif defined(__aarch64__)
const FourLanePath& neonFourLanePath();
#endif

// The paths this machine can run, portable first, then the chosen one last.
struct FourLanePaths {
    const FourLanePath* all[2];
    int count;
};
FourLanePaths availableFourLanePaths();
// The widest path the CPU has, chosen once.
const FourLanePath& bestFourLanePath();
