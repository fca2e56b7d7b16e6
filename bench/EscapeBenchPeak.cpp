// SPDX-License-Identifier: MIT
// Built with -mavx512f -mfma (x86-64 only); called only when the CPU has
// AVX-512 F. Twelve independent chains of 16-lane fused multiply-adds, more
// than the latency (4 cycles) times the units (2) needs, so the loop runs
// at the FMA units' throughput: the ceiling for the escape-time paths.

#include <immintrin.h>

#include <cstdint>

namespace {

double chains(std::int64_t rounds)
{
    __m512 a[12];
    for (int i = 0; i < 12; ++i)
        a[i] = _mm512_set1_ps(1.0f + static_cast<float>(i) * 1e-3f);
    const __m512 b = _mm512_set1_ps(0.999f);
    const __m512 c = _mm512_set1_ps(1e-3f);
    for (std::int64_t r = 0; r < rounds; ++r)
#pragma GCC unroll 12
        for (int i = 0; i < 12; ++i)
            a[i] = _mm512_fmadd_ps(a[i], b, c);
    __m512 s = a[0];
    for (int i = 1; i < 12; ++i)
        s = _mm512_add_ps(s, a[i]);
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, s);
    double sum = 0;
    for (const float f : lanes)
        sum += f;
    return sum;
}

}  // namespace

// Lane fused multiply-adds done: 12 chains x 16 lanes per round.
double fmaPeakAvx512(std::int64_t rounds, double* sink)
{
    *sink = chains(rounds);
    return static_cast<double>(rounds) * 12 * 16;
}
