// SPDX-License-Identifier: MIT
#include "Float4.h"

#include "PortableLanes.h"
#include "Refine.h"

// The exported helpers are the portable definition: the same bits on every
// machine. The renderers use their own copies built for the vector unit.

Float4 FillVectorFloat(float a, float b, float c, float d) { return Float4{{a, b, c, d}}; }

Float4 Divide(Float4 a, Float4 b) { return refinedDivide<PortableLanes>(a, b); }
Float4 SquareRoot(Float4 x) { return refinedSquareRoot<PortableLanes>(x); }
Float4 Reciprocal(Float4 x) { return refinedReciprocal<PortableLanes>(x); }
Float4 ReciprocalSquareRoot(Float4 x) { return refinedReciprocalSqrt<PortableLanes>(x); }
