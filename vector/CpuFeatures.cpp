// SPDX-License-Identifier: MIT
#include "CpuFeatures.h"

namespace cpu {

#if defined(__x86_64__)
bool hasAvx2Fma()
{
    // The function-local static asks the CPU only on the first call; later calls return the stored
    // answer.
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}
bool hasAvx512()
{
    // Requiring hasAvx2Fma() here means every machine answering yes also answers yes to
    // hasAvx2Fma().
    static const bool yes =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && hasAvx2Fma();
    return yes;
}
bool hasNeon() { return false; }
#elif defined(__aarch64__)
bool hasAvx2Fma() { return false; }
bool hasAvx512() { return false; }
bool hasNeon() { return true; }
#else
bool hasAvx2Fma() { return false; }
bool hasAvx512() { return false; }
bool hasNeon() { return false; }
#endif

}  // namespace cpu
