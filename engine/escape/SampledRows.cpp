// SPDX-License-Identifier: MIT
#include "SampledRows.h"

// Row k goes to out + k*w_, so out must hold count*w_ values. Each row is first filled with counts
// and then coloured in place when colours_ is set.
bool SampledRows::rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    for (std::uint32_t k = 0; k < count; ++k) {
        // The product is taken in 64 bits, so k*w_ cannot wrap.
        std::uint32_t* row = out + std::uint64_t{k} * w_;
        sampler_.row(first + k, 0, w_, row, nullptr);
        if (colours_)
            colours_->colour(row, w_);
    }
    return true;
}
