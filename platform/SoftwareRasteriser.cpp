// SPDX-License-Identifier: MIT
#include "SoftwareRasteriser.h"

#include <cstring>
#include <initializer_list>

bool isSoftwareRenderer(const char* renderer)
{
    // A null string is treated as a software renderer.
    if (!renderer)
        return true;
    // A name anywhere in the string matches, so text around the rasteriser's name does not matter.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(renderer, name))
            return true;
    return false;
}
