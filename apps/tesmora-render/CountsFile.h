// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

class EscapeSampler;
class OutputFile;

// The sampler's counts of a w x h lattice (aa = 1) into `file` as raw
// little-endian 32-bit words, row-major from the top row, computed in bands
// on `threads` threads (each sample alone decides its count, so the bytes
// are the same for any number). False when the file refused a write.
bool writeCounts(const EscapeSampler& sampler, std::uint32_t w, std::uint32_t h, unsigned threads,
                 OutputFile& file);
