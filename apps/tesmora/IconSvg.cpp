// SPDX-License-Identifier: MIT
#include "IconSvg.h"

#include "EscapeKernels.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// 192 cells a side: the rabbit's ears still part at the 48 pixels of a
// menu, its steps hardly show at 256, and the file stays under 40 KB.
constexpr int kCells = 192;
constexpr float kHalfWidth = 1.4f;  // the plane square shown, around 0
constexpr float kCRe = -0.123f;
constexpr float kCIm = 0.745f;
constexpr std::int32_t kMaxIter = 64;

// Inside the set, then the escape's bands from far to near: the nearer a
// point starts to the set, the later it escapes and the brighter it glows.
struct Band {
    std::int32_t fromCount;  // escape counts from here up to the next band's
    const char* colour;
};
constexpr const char* kBackground = "#0a0c18";
constexpr const char* kInside = "#1b2452";
constexpr std::array<Band, 5> kBands{{
    {2, "#2a1a55"},
    {4, "#5e2585"},
    {7, "#b53a7a"},
    {12, "#f0853e"},
    {22, "#ffe39a"},
}};
constexpr int kInsideClass = static_cast<int>(kBands.size());
constexpr int kNothing = -1;

// The class of the cell (column, row): a band, the inside, or nothing drawn.
int classOf(int column, int row)
{
    const float step = 2.0f * kHalfWidth / kCells;
    const float x = -kHalfWidth + (static_cast<float>(column) + 0.5f) * step;
    const float y = kHalfWidth - (static_cast<float>(row) + 0.5f) * step;
    const std::int32_t count = juliaPixel(kCRe, kCIm, x, y, kMaxIter);
    if (count == 0) {
        // 0 stands for a point that stayed bounded and for one whose first
        // step already escaped; the first step tells them apart.
        const float re = x * x - y * y + kCRe;
        const float im = 2.0f * x * y + kCIm;
        return re * re + im * im > 4.0f ? kNothing : kInsideClass;
    }
    int band = kNothing;
    for (int i = 0; i < static_cast<int>(kBands.size()); ++i)
        if (count >= kBands[static_cast<std::size_t>(i)].fromCount)
            band = i;
    return band;
}

}  // namespace

std::string tesmoraIconSvg()
{
    std::vector<std::string> paths(kBands.size() + 1);
    for (int row = 0; row < kCells; ++row) {
        for (int column = 0; column < kCells;) {
            const int cls = classOf(column, row);
            int end = column + 1;
            while (end < kCells && classOf(end, row) == cls)
                ++end;
            if (cls != kNothing)
                paths[static_cast<std::size_t>(cls)] += "M" + std::to_string(column) + " " + std::to_string(row) + "h" +
                                                         std::to_string(end - column) + "v1h-" +
                                                         std::to_string(end - column) + "z";
            column = end;
        }
    }
    const std::string size = std::to_string(kCells);
    const std::string radius = std::to_string(kCells / 5);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- SPDX-License-Identifier: MIT -->\n"
                      "<!-- Written by tesmora-resources from the engine's escape counts. -->\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
                      "\" viewBox=\"0 0 " + size + " " + size + "\">\n"
                      "  <title>Tesmora</title>\n"
                      "  <clipPath id=\"square\"><rect width=\"" + size + "\" height=\"" + size + "\" rx=\"" + radius +
                      "\"/></clipPath>\n"
                      "  <g clip-path=\"url(#square)\" shape-rendering=\"crispEdges\">\n"
                      "    <rect width=\"" + size + "\" height=\"" + size + "\" fill=\"" + kBackground + "\"/>\n";
    for (std::size_t cls = 0; cls < paths.size(); ++cls) {
        const char* colour = cls < kBands.size() ? kBands[cls].colour : kInside;
        svg += "    <path fill=\"" + std::string(colour) + "\" d=\"" + paths[cls] + "\"/>\n";
    }
    return svg + "  </g>\n</svg>\n";
}
