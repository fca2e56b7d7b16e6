// SPDX-License-Identifier: MIT
#include "Julia.h"

#include "CpuFeatures.h"

namespace {

// The engine's four-lane code needs fused multiply-add in four float lanes:
// FMA3 with AVX2 on x86-64 (asked of the CPU at run time), NEON on AArch64.
int queryVectorUnit(int* answer)
{
    *answer = cpu::hasAvx2Fma() || cpu::hasNeon() ? 1 : 0;
    return 0;
}

}  // namespace

int vectorUnitFromQuery(int (*query)(int* answer))
{
    int answer = 0;
    if (query(&answer) != 0)
        return 0;
    return answer != 0 ? 1 : 0;
}

int IsAltiVecAvailable() { return vectorUnitFromQuery(queryVectorUnit); }
