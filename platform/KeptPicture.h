// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// The picture of the current context's buffer, kept while the buffer is
// replaced by one of another size (whose content GL leaves undefined), and
// then put back at the lower-left corner with black around it: a resized
// surface keeps its picture, as a window of the desktop does.
class KeptPicture {
public:
    // Reads the lower-left width x height pixels; nothing for an empty size.
    static KeptPicture read(int width, int height);

    // Paints the current buffer's lower-left width x height pixels black and
    // draws the kept picture at the corner. Leaves the GL state as it was.
    void restore(int width, int height) const;

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};
