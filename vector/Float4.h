// SPDX-License-Identifier: MIT
#pragma once

// Four single-precision lanes handled as one value. Lane 0 holds the first
// float given to FillVectorFloat; in the kernels, the leftmost pixel.
struct alignas(16) Float4 {
    float lane[4];

    float operator[](int i) const { return lane[i]; }
    float& operator[](int i) { return lane[i]; }
};

Float4 FillVectorFloat(float a, float b, float c, float d);

// Lane-wise a / b, sqrt(x), 1 / x and 1 / sqrt(x): an estimate good to 12 bits
// refined by one fused Newton-Raphson step. Zeros and infinities in the
// divisor or radicand give NaN in their lane (see Refine.h).
Float4 Divide(Float4 a, Float4 b);
Float4 SquareRoot(Float4 x);
Float4 Reciprocal(Float4 x);
Float4 ReciprocalSquareRoot(Float4 x);
