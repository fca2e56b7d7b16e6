// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma; run only after cpu::hasAvx2Fma() said yes.
#include "VeilLanesImpl.h"

namespace {

void veilChunksAvx2(const VeilInput& input, const std::uint32_t* chunks, std::size_t count, std::uint8_t* states)
{
    veilChunksWith<8>(input, chunks, count, states);
}

}  // namespace

const VeilPath& avx2VeilPath()
{
    static constexpr VeilPath path{"avx2", veilChunksAvx2};
    return path;
}
