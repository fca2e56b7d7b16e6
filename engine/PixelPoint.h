// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// A drawn point: its pixel column and row, as handed to the GL. Two of
// these side by side are a GL_INT vertex array of two components.
struct PixelPoint {
    std::int32_t column;
    std::int32_t row;
};
