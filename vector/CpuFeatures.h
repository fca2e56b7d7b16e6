// SPDX-License-Identifier: MIT
#pragma once

// What the running CPU offers, asked once at run time, so that one binary
// runs everywhere and takes the widest path the machine has.
namespace cpu {

bool hasAvx2Fma();     // x86-64: AVX2 and FMA3
bool hasAvx512();      // x86-64: AVX-512 F and DQ, with AVX2 and FMA3
bool hasNeon();        // AArch64: always

}  // namespace cpu
