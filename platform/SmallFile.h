// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The whole of a small file the user keeps (settings, a list): read only when
// it is a regular file, through any links, of at most `largest` bytes.
struct SmallFile {
    std::optional<std::string> text;  // nothing when there is no file or it could not be read
    unsigned mode = 0;                // its mode bits, when read
    std::string error;                // why a file that is there was not read; empty otherwise
};

// `kind` names the file for the message about one too large: "larger than
// any settings file". No file, or a link to none, is no error.
SmallFile readSmallFile(const std::string& path, std::size_t largest, std::string_view kind);
