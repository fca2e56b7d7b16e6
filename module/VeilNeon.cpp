// SPDX-License-Identifier: MIT
// Built for AArch64, where NEON is always there.
#include "VeilLanesImpl.h"

namespace {

void veilChunksNeon(const VeilInput& input, const std::uint32_t* chunks, std::size_t count, std::uint8_t* states)
{
    veilChunksWith<4>(input, chunks, count, states);
}

}  // namespace

const VeilPath& neonVeilPath()
{
    static constexpr VeilPath path{"neon", veilChunksNeon};
    return path;
}
