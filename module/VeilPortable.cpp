// SPDX-License-Identifier: MIT
#include "CpuFeatures.h"
#include "VeilLanesImpl.h"

namespace {

void veilChunksPortable(const VeilInput& input, const std::uint32_t* chunks, std::size_t count, std::uint8_t* states)
{
    // Four lanes of plain vectors: looksOf() has gathers only for 8 and 16 lanes, so here it loads
    // one look a lane.
    veilChunksWith<4>(input, chunks, count, states);
}

}  // namespace

const VeilPath& portableVeilPath()
{
    static constexpr VeilPath path{"portable", veilChunksPortable};
    return path;
}

VeilPaths availableVeilPaths()
{
    // The portable path is always there and always first; at most three entries fit all[3].
    VeilPaths paths{{&portableVeilPath(), nullptr, nullptr}, 1};
#if defined(__x86_64__)
    // Checked narrowest first, so AVX-512, when present, ends last.
    if (cpu::hasAvx2Fma())
        paths.all[paths.count++] = &avx2VeilPath();
    if (cpu::hasAvx512())
        paths.all[paths.count++] = &avx512VeilPath();
#elif defined(__aarch64__)
    paths.all[paths.count++] = &neonVeilPath();
#endif
    return paths;
}

const VeilPath& bestVeilPath()
{
    // Chosen once, on the first call; later calls return the same path even if
    // availableVeilPaths() is asked again.
    static const VeilPath& best = []() -> const VeilPath& {
        const VeilPaths paths = availableVeilPaths();
        return *paths.all[paths.count - 1];
    }();
    return best;
}
