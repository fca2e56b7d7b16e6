// SPDX-License-Identifier: MIT
#include "VeilTable.h"

#include <cmath>

VeilTable::VeilTable(std::uint32_t length) : length_(length < 1 ? 1 : length)
{
    // The brightest level, 255, is black (below half a level) once
    // 255 (1 - 1/L)^n < 1/2, within L ln 510 frames: 6236 for L = 1000.
    factors_.push_back(65535);
    for (std::uint32_t age = 1;; ++age) {
        const double factor = std::round(65536.0 * std::pow(1.0 - 1.0 / length_, static_cast<double>(age)));
        const auto fixed = static_cast<std::uint32_t>(factor);
        if ((255u * fixed + 32768u) >> 16 == 0) {
            blackAfter_ = age;
            factors_.push_back(0);
            return;
        }
        factors_.push_back(fixed);
    }
}

double exactVeil(double level, std::uint32_t length, std::uint64_t age)
{
    return level * std::pow(1.0 - 1.0 / length, static_cast<double>(age));
}
