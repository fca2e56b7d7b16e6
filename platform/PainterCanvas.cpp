// SPDX-License-Identifier: MIT
#include "PainterCanvas.h"

#include <QPainter>

void PainterCanvas::setColor(float red, float green, float blue, float alpha)
{
    // Channels are fractions from 0 to 1; the colour stays for every later fillRect().
    color_ = QColor::fromRgbF(red, green, blue, alpha);
}

void PainterCanvas::fillRect(float x, float y, float width, float height)
{
    painter_.fillRect(QRectF(x, y, width, height), color_);
}
