// SPDX-License-Identifier: MIT
#include "SampledView.h"

#include "IterationLimit.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// The shortest decimal that gives the double back exactly: 3e-70, not
// 3.0000000000000001e-70.
std::string decimal(double v)
{
    char text[40];
    // to_chars with no format writes the shortest form that reads back to the same double; it
    // writes no terminator, so the string is built from the returned end pointer.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

}  // namespace

SampleLattice latticeOf(const RenderOptions& o, std::int32_t maxIter)
{
    SampleLattice l;
    // The centre as written, every digit of it.
    l.centerX = o.centerXText;
    l.centerY = o.centerYText;
    l.zoom = o.zoom;
    l.width = o.width;
    l.height = o.height;
    l.aa = o.aa;
    l.cRe = o.cReWide;
    l.cIm = o.cImWide;
    l.maxIter = maxIter;
    return l;
}

std::optional<std::int32_t> iterationLimit(const RenderOptions& o, const ViewWindow* window, unsigned threads,
                                           std::FILE* log, std::string& error)
{
    // A nonzero limit is used as asked; zero means the limit is chosen from the view.
    if (o.maxIter != 0)
        return static_cast<std::int32_t>(o.maxIter);
    SampleLattice view = latticeOf(o, 0);
    // Only a resolved window built from --window or --stretch is recast; a plain centre and zoom
    // are probed as written.
    if (window && (o.window || o.stretch)) {
        // The same rectangle with square pixels: its shape, its centre, and
        // a zoom whose shorter side is the rectangle's.
        const double xW = window->xW, yW = window->yW;
        view.centerX = decimal(window->xUL + xW / 2);
        view.centerY = decimal(window->yUL - yW / 2);
        // This matches the span of 4 / zoom that a square-pixel view gives its shorter side: for
        // xW 2 and yW 1 the zoom is 4.
        view.zoom = 4 / std::min(xW, yW);
        const double most = std::max(o.width, o.height);
        // The longer side keeps the image's larger dimension and the shorter one is scaled by the
        // aspect ratio, at least 1: an 800x600 image with xW 2 and yW 1 probes 800x400.
        view.width = xW >= yW ? static_cast<std::uint32_t>(most) : std::max(1u, static_cast<std::uint32_t>(most * xW / yW));
        view.height = yW >= xW ? static_cast<std::uint32_t>(most) : std::max(1u, static_cast<std::uint32_t>(most * yW / xW));
    }
    const auto choice = IterationLimit::choose(view, threads, error);
    if (!choice) {
        // The right side is built before it is assigned, so the reason from choose stays at the
        // end of the message.
        error = "bad --center " + o.centerXText + "," + o.centerYText + " --zoom " + decimal(o.zoom) + ": " + error;
        return std::nullopt;
    }
    std::fprintf(log, "max-iter %d%s\n", static_cast<int>(choice->limit), choice->atCeiling ? " (the ceiling)" : "");
    return choice->limit;
}

bool needsSamples(const RenderOptions& o) { return o.colouring == Colouring::Continuous || o.aa > 1; }

std::unique_ptr<EscapeSampler> samplerOf(const RenderOptions& o, std::int32_t maxIter, std::uint32_t aa,
                                         std::string& error)
{
    SampleLattice lattice = latticeOf(o, maxIter);
    // The caller's aa replaces the options' own, so the lattice can be finer than the image's aa.
    lattice.aa = aa;
    auto sampler = makeEscapeSampler(lattice, error);
    if (!sampler)
        error = "bad --center " + o.centerXText + "," + o.centerYText + " --zoom " + decimal(o.zoom) + ": " + error;
    return sampler;
}

SampledView sampledView(const RenderOptions& o, std::unique_ptr<EscapeSampler> sampler, const Colorizer& colorizer)
{
    SampledView v;
    v.sampler = std::move(sampler);
    SampledImage image;
    image.width = o.width;
    image.height = o.height;
    image.aa = o.aa;
    // Any colouring other than Bands is sampled as Continuous.
    image.colouring = o.colouring == Colouring::Bands ? SampleColouring::Bands : SampleColouring::Continuous;
    image.interior = o.interior;
    image.guess = o.mode == RenderMode::Guess;
    // The rows are given the sampler this view owns, moved in just above.
    v.rows = std::make_unique<ContinuousRows>(*v.sampler, colorizer, image);
    return v;
}
