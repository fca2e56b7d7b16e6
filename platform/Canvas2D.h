// SPDX-License-Identifier: MIT
#pragma once

// A 2-D drawing context: a current colour and rectangle fills, in the
// context's own coordinates.
class Canvas2D {
public:
    virtual ~Canvas2D() = default;
    virtual void setColor(float red, float green, float blue, float alpha) = 0;
    virtual void fillRect(float x, float y, float width, float height) = 0;
};
