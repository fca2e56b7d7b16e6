// SPDX-License-Identifier: MIT
#include "InverseFourLaneImpl.h"
#include "NeonLanes.h"

const FourLanePath& neonFourLanePath()
{
    // A constexpr static, built at compile time from the NEON lanes: each call returns this one
    // object.
    static constexpr FourLanePath path = FourLaneRenderer<NeonLanes>::path("neon");
    return path;
}
