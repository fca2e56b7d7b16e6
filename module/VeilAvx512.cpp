// SPDX-License-Identifier: MIT
// Built with -mavx512f -mavx512dq; run only after cpu::hasAvx512() said yes.
#include "VeilLanesImpl.h"

namespace {

void veilChunksAvx512(const VeilInput& input, const std::uint32_t* chunks, std::size_t count, std::uint8_t* states)
{
    veilChunksWith<16>(input, chunks, count, states);
}

}  // namespace

const VeilPath& avx512VeilPath()
{
    static constexpr VeilPath path{"avx512", veilChunksAvx512};
    return path;
}
