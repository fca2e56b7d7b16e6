// SPDX-License-Identifier: MIT
#include "InverseFourLaneImpl.h"
#include "PortableLanes.h"

const FourLanePath& portableFourLanePath()
{
    // Constant-initialised at compile time from the portable lanes, so each call returns the same
    // object.
    static constexpr FourLanePath path = FourLaneRenderer<PortableLanes>::path("portable");
    return path;
}
