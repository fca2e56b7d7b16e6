// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>

// Pixels of the whole screen that are not black, as the X server of
// $DISPLAY shows it (windows of any program included); nothing when the
// display cannot be opened.
std::optional<std::size_t> litScreenPixels();
