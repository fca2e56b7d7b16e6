// SPDX-License-Identifier: MIT
#include "CountsFile.h"

#include "EscapeSampler.h"
#include "OutputFile.h"
#include "ShareWork.h"

#include <algorithm>
#include <atomic>
#include <vector>

// With 1920 columns and 8 threads, the band height is max(32, 262144 / 1920 = 136) = 136 rows. For
// widths over 2^18 the division gives 0, and threads * 4 sets the height instead.
bool writeCounts(const EscapeSampler& sampler, std::uint32_t w, std::uint32_t h, unsigned threads,
                 OutputFile& file)
{
    // About a megabyte of counts a band: a few rows of a wide image, enough
    // rows for every thread to take several.
    const std::uint32_t bandRows = std::max<std::uint32_t>(threads * 4, (1u << 18) / w);
    std::vector<std::uint32_t> band(std::uint64_t{bandRows} * w);
    std::vector<unsigned char> bytes(band.size() * 4);
    for (std::uint32_t first = 0; first < h; first += bandRows) {
        const std::uint32_t rows = std::min(bandRows, h - first);
        std::atomic<std::uint32_t> next{0};
        auto work = [&] {
            // fetch_add hands each row of the band to exactly one thread.
            for (std::uint32_t k; (k = next.fetch_add(1)) < rows;)
                sampler.row(first + k, 0, w, band.data() + std::uint64_t{k} * w, nullptr);
        };
        shareWork(std::min<unsigned>(threads, rows), work);
        const std::uint64_t words = std::uint64_t{rows} * w;
        // The bytes are split by shifts, so the file is little-endian whatever the host's byte
        // order.
        for (std::uint64_t i = 0; i < words; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + b] = static_cast<unsigned char>(band[i] >> (8 * b));
        if (!file.write(bytes.data(), words * 4))
            return false;
    }
    return true;
}
