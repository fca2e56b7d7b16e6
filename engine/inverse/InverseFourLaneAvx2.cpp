// SPDX-License-Identifier: MIT
#include "Avx2Lanes.h"
#include "InverseFourLaneImpl.h"

const FourLanePath& avx2FourLanePath()
{
    // The AVX2 instantiation, constant-initialised once and returned by reference, so
    // availableFourLanePaths can compare it by address.
    static constexpr FourLanePath path = FourLaneRenderer<Avx2Lanes>::path("avx2");
    return path;
}
