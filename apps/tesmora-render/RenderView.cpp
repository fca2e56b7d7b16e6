// SPDX-License-Identifier: MIT
#include "RenderView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

namespace {

// An extent for `pixels` pixels whose step, as the engine divides it, is
// exactly `step`, if there is one: the rounded product, or a float or two
// beside it.
std::optional<float> extentWithStep(float step, std::uint32_t pixels)
{
    const float n = static_cast<float>(pixels);
    const float product = static_cast<float>(static_cast<double>(step) * pixels);
    float below = product, above = product;
    for (int tries = 0; tries < 3; ++tries) {
        if (below / n == step)
            return below;
        if (above / n == step)
            return above;
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, HUGE_VALF);
    }
    return std::nullopt;
}

// Extents of a square-pixel view whose shorter side spans `span`: the two
// engine steps the same float to the bit, not merely the nearest floats to
// one value. Dividing by a side that is no power of two skips some floats,
// so the step may move an ulp or two from the nearest one; failing that,
// the nearest extents.
std::pair<float, float> squareExtents(double span, std::uint32_t shorter, std::uint32_t longer)
{
    const float nearest = static_cast<float>(span / shorter);
    float up = nearest, down = nearest;
    for (int tries = 0; tries < 8; ++tries) {
        for (const float step : {down, up}) {
            const auto a = extentWithStep(step, shorter), b = extentWithStep(step, longer);
            if (a && b)
                return {*a, *b};
        }
        up = std::nextafter(up, HUGE_VALF);
        down = std::nextafter(down, 0.0f);
    }
    return {static_cast<float>(span), static_cast<float>(span / shorter * longer)};
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

}  // namespace

std::optional<ResolvedView> resolveView(const RenderOptions& o, std::string& error)
{
    const std::uint32_t w = o.width, h = o.height;
    ViewWindow v{};
    std::string asked;
    if (o.window) {
        const PlaneWindow& p = *o.window;
        asked = "--window " + number(p.xMin) + "," + number(p.xMax) + "," + number(p.yMin) + "," + number(p.yMax);
        if (!(p.xMin < p.xMax && p.yMin < p.yMax)) {
            error = "bad " + asked + ": the window is empty; expected XMIN < XMAX and YMIN < YMAX";
            return std::nullopt;
        }
        v = ViewWindow{static_cast<float>(p.xMin), static_cast<float>(p.yMax), static_cast<float>(p.xMax - p.xMin),
                       static_cast<float>(p.yMax - p.yMin)};
    } else {
        asked = "--center " + number(o.centerX) + "," + number(o.centerY) + " --zoom " + number(o.zoom);
        const double span = 4.0 / o.zoom;
        if (o.stretch) {
            v.xW = v.yW = static_cast<float>(span);
        } else if (w <= h) {
            std::tie(v.xW, v.yW) = squareExtents(span, w, h);
        } else {
            std::tie(v.yW, v.xW) = squareExtents(span, h, w);
        }
        v.xUL = static_cast<float>(o.centerX - 0.5 * static_cast<double>(v.xW));
        v.yUL = static_cast<float>(o.centerY + 0.5 * static_cast<double>(v.yW));
    }

    const float stepX = v.xW / static_cast<float>(w), stepY = v.yW / static_cast<float>(h);
    const bool finite = std::isfinite(v.xUL) && std::isfinite(v.yUL) && std::isfinite(v.xW) && std::isfinite(v.yW) &&
                        std::isfinite(v.xUL + v.xW) && std::isfinite(v.yUL - v.yW);
    if (!finite) {
        error = "bad " + asked + ": the view reaches beyond single precision's range (about 3.4e38)";
        return std::nullopt;
    }
    if (!(stepX > 0.0f && stepY > 0.0f && v.xUL + v.xW > v.xUL && v.yUL - v.yW < v.yUL)) {
        error = "bad " + asked + ": at " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels the view is empty in single precision (its edges or its pixel step round to nothing)";
        return std::nullopt;
    }

    // Neighbouring pixels are told apart only while their step exceeds the
    // spacing of floats where they lie, and the orbits that decide their
    // counts pass through values of order 1 on their way: the spacing at
    // the view's largest coordinate, or at 1, whichever is larger.
    const float largest = std::max({1.0f, std::fabs(v.xUL), std::fabs(v.xUL + v.xW), std::fabs(v.yUL),
                                    std::fabs(v.yUL - v.yW)});
    const float resolved = std::nextafter(largest, HUGE_VALF) - largest;
    ResolvedView view{v, {}};
    if (std::min(stepX, stepY) < resolved)
        view.warning = "warning: the pixel step " + number(std::min(stepX, stepY)) +
                       " is finer than single precision resolves in this view (" + number(resolved) +
                       "): the picture turns blocky";
    return view;
}
