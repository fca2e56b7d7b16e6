// SPDX-License-Identifier: MIT
#pragma once

#include "Canvas2D.h"

#include <QColor>

class QPainter;

// Canvas2D on a QPainter (a widget, an image, a printer).
class PainterCanvas final : public Canvas2D {
public:
    explicit PainterCanvas(QPainter& painter) : painter_(painter) {}
    void setColor(float red, float green, float blue, float alpha) override;
    void fillRect(float x, float y, float width, float height) override;

private:
    QPainter& painter_;
    QColor color_ = Qt::black;
};
