// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Replaces the file at `path` with `bytes` so that a reader, or the file
// after a crash, shows either the old contents or the new ones whole: the
// bytes go to a temporary file beside it, reach the disk, and one rename puts
// them in place. False (the old file untouched) when any step fails,
// a short write included.
bool writeFileAtomically(const std::string& path, std::string_view bytes);
