// SPDX-License-Identifier: MIT
#include "EscapeKernels.h"

#include <cmath>

// x*x is rounded once per iteration and reused by both the next real part (x^2 - y^2, with only
// y^2 fused in) and the escape test. With maxIter 1, only n = 0 is tested.
std::int32_t juliaPixel(float c_re, float c_im, float x, float y, std::int32_t maxIter)
{
    if (maxIter <= 0)
        return 0;
    float x2 = x * x;
    for (std::int32_t n = 0;; ++n) {
        const float t = std::fma(-y, y, x2);
        const float xn = t + c_re;
        y = std::fma(x + x, y, c_im);
        x = xn;
        x2 = x * x;
        const float m = std::fma(y, y, x2);
        if (m > 4.0f)
            return n;
        if (n + 1 == maxIter)
            return 0;
    }
}
