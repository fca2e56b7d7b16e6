// SPDX-License-Identifier: MIT
#include "Canvas2D.h"
#include "Julia.h"
#include "ScriptedRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Captures one fillRect() call together with the colour in effect at that moment.
struct Fill {
    float r, g, b, a;
    float x, y, w, h;
};

// Stamps the last setColor() into each recorded fill, so the test sees colour changes in their
// order relative to the fills.
class RecordingCanvas : public Canvas2D {
public:
    void setColor(float red, float green, float blue, float alpha) override { color_ = {red, green, blue, alpha}; }
    void fillRect(float x, float y, float width, float height) override
    {
        fills.push_back(Fill{color_[0], color_[1], color_[2], color_[3], x, y, width, height});
    }
    std::vector<Fill> fills;

private:
    std::array<float, 4> color_{};
};

// The palette uses unscripted random(), and the second reset makes calls() count only the drawing.
// The first fill is an opaque white 5x5 marker at c's pixel, followed by 512 opaque unit squares
// in frameColor(42).
TEST(FillPath, MarksCWhiteThenFills512UnitSquares)
{
    scripted_random::reset();
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(0.5f, 1.5f);
    scripted_random::reset();

    RecordingCanvas canvas;
    julia.inverseJuliafWithSize(Size{800, 600}, 42, canvas);

    ASSERT_EQ(canvas.fills.size(), 513u);
    const Fill& marker = canvas.fills[0];
    EXPECT_EQ(marker.r + marker.g + marker.b + marker.a, 4.0f);
    EXPECT_EQ(marker.x, 500.0f);  // (0.5 + 2) / (4 / 800)
    EXPECT_EQ(marker.y, 75.0f);   // (2 - 1.5) / (4 / 600)
    EXPECT_EQ(marker.w, 5.0f);
    EXPECT_EQ(marker.h, 5.0f);
    const Julia::Rgb color = julia.frameColor(42);
    for (std::size_t i = 1; i < canvas.fills.size(); ++i) {
        const Fill& f = canvas.fills[i];
        ASSERT_EQ(f.r, color.red);
        ASSERT_EQ(f.g, color.green);
        ASSERT_EQ(f.b, color.blue);
        ASSERT_EQ(f.a, 1.0f);
        ASSERT_EQ(f.w, 1.0f);
        ASSERT_EQ(f.h, 1.0f);
    }
    // Two seed values and one branch value per step, 16 orbits of 64 steps.
    EXPECT_EQ(scripted_random::calls(), 16 * (2 + 64));
}

}  // namespace
