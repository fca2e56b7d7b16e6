// SPDX-License-Identifier: MIT
#include "InverseTreeImpl.h"
#include "NeonLanes.h"

const InverseTreePath& neonInverseTreePath()
{
    // Last on aarch64, so bestInverseTreePath returns it there.
    static constexpr InverseTreePath path = TreeLevels<NeonLanes>::path("neon");
    return path;
}
