// SPDX-License-Identifier: MIT
#include "SoftwareRasteriser.h"

#include <cstdlib>

void preferLightSoftwareRasteriser(bool repeatablePictures)
{
    constexpr int kKeepUsersValue = 0;
    setenv("LP_NUM_THREADS", "0", kKeepUsersValue);
    if (repeatablePictures)
        setenv("LP_PERF", "no_rast_linear", kKeepUsersValue);
}
