// SPDX-License-Identifier: MIT
// Built with -mavx512f -mavx512dq -mfma; run only after cpu::hasAvx512() said
// yes.
#include "Avx512Lanes16.h"
#include "InverseTreeImpl.h"

const InverseTreePath& avx512InverseTreePath()
{
    static constexpr InverseTreePath path = TreeLevels<Avx512Lanes16>::path("avx512");
    return path;
}
