// SPDX-License-Identifier: MIT
#include "EscapeBatch.h"

EscapeSegment escapeSegment(float x0, float span, std::int32_t kernelWidth, float y,
                            std::uint32_t* out, std::int32_t storeWidth)
{
    EscapeSegment s;
    setEscapeSegment(s, x0, span, kernelWidth, y, out, storeWidth);
    return s;
}

void setEscapeSegment(EscapeSegment& s, float x0, float span, std::int32_t kernelWidth, float y,
                      std::uint32_t* out, std::int32_t storeWidth)
{
    // Positions come from additions only, never from an index times dx, so
    // that the real parts are those of the four-lane definition to the bit.
    const float dx = span / static_cast<float>(kernelWidth);
    s.start[0] = x0;
    s.start[1] = s.start[0] + dx;
    s.start[2] = s.start[1] + dx;
    s.start[3] = s.start[2] + dx;
    const float d4 = dx * 4.0f;
    for (int l = 4; l < 16; ++l)
        s.start[l] = s.start[l - 4] + d4;
    s.step16 = (d4 + d4) + (d4 + d4);
    s.im[0] = y;
    s.out = out;
    s.rowStride = 0;
    s.rows = 1;
    s.width = storeWidth;
}
