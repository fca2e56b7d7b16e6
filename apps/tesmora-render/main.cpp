// SPDX-License-Identifier: MIT
#include "EscapeColour.h"
#include "EscapeKernels.h"
#include "Julia.h"
#include "PngOutput.h"
#include "RenderOptions.h"

#include <QImage>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

PixelImage render(const RenderOptions& o, Julia& julia)
{
    const Size size{static_cast<float>(o.width), static_cast<float>(o.height)};
    switch (o.mode) {
    case RenderMode::Block:
        return julia.juliaWithSize(size, 0);
    case RenderMode::ScanLine:
        julia.antiAlias = false;
        return julia.juliaScanLineWithSize(size, 0);
    case RenderMode::Smooth:
        julia.antiAlias = true;
        return julia.juliaScanLineWithSize(size, 0);
    case RenderMode::Timed: {
        PixelImage counts = juliaSolidGuessingWithSize(o.width, o.height, julia.c, julia.ci, julia.xUL, julia.yUL,
                                                       julia.xW, julia.yW, static_cast<std::int32_t>(julia.maxIter));
        // Raw counts: coloured here with the same palette, only for viewing.
        if (counts)
            CountColours(*julia.colorizer).colour(counts.get(), std::uint64_t{o.width} * o.height);
        return counts;
    }
    }
    return nullptr;
}

int cannotWrite(const RenderOptions& o, const PngOutput& output)
{
    std::fprintf(stderr, "tesmora-render: cannot write '%s': %s; -o takes a writable file in an existing directory\n",
                 o.output.c_str(), output.problem().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = parseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "tesmora-render: %s\n", error.c_str());
        return 2;
    }
    const RenderOptions& o = *options;
    if (o.help) {
        std::fputs(renderUsage().c_str(), stdout);
        return 0;
    }

    // Every failure gets one line of this program's own; Qt's remarks on the
    // same failure (a device that refused a write) would only add lines.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    PngOutput output(o.output);
    if (!output.problem().empty())
        return cannotWrite(o, output);

    ::srandom(o.seed);
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(o.cRe, o.cIm);
    julia.maxIter = o.maxIter;

    const PixelImage image = render(o, julia);
    if (!image) {
        std::fprintf(stderr, "tesmora-render: not enough memory for a %ux%u image\n", o.width, o.height);
        return 1;
    }
    // 0xRRGGBB00 to opaque 0xAARRGGBB in place, and the image written from
    // that buffer: a 16384 x 16384 picture needs its 1 GiB only once.
    const std::uint64_t pixels = std::uint64_t{o.width} * o.height;
    for (std::uint64_t i = 0; i < pixels; ++i)
        image[i] = 0xFF000000u | image[i] >> 8;
    const QImage png(reinterpret_cast<const uchar*>(image.get()), static_cast<int>(o.width),
                     static_cast<int>(o.height), static_cast<qsizetype>(o.width) * 4, QImage::Format_RGB32);
    return output.write(png) ? 0 : cannotWrite(o, output);
}
