// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma; run only after cpu::hasAvx2Fma() said yes.
#include "Avx2Lanes8.h"
#include "InverseTreeImpl.h"

const InverseTreePath& avx2InverseTreePath()
{
    static constexpr InverseTreePath path = TreeLevels<Avx2Lanes8>::path("avx2");
    return path;
}
