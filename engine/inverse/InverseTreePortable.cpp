// SPDX-License-Identifier: MIT
#include "InverseTreeImpl.h"
#include "PortableLanes.h"

const InverseTreePath& portableInverseTreePath()
{
    // Always listed first; best only where no wider path is available.
    static constexpr InverseTreePath path = TreeLevels<PortableLanes>::path("portable");
    return path;
}
