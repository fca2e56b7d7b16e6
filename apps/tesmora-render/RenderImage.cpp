// SPDX-License-Identifier: MIT
#include "RenderImage.h"

#include "BandStream.h"
#include "EscapeColour.h"
#include "EscapeRows.h"
#include "Julia.h"
#include "OutputFile.h"
#include "PngStream.h"
#include "RenderView.h"
#include "SampledView.h"

#include <sched.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

EscapeKind kindOf(RenderMode mode)
{
    switch (mode) {
    case RenderMode::Block:
        return EscapeKind::Block;
    case RenderMode::ScanLine:
        return EscapeKind::ScanLine;
    case RenderMode::Smooth:
        return EscapeKind::Smooth;
    case RenderMode::Guess:
        return EscapeKind::Guess;
    case RenderMode::Timed:
        return EscapeKind::Timed;
    }
    return EscapeKind::Block;
}

int cannotWrite(const std::string& output, const std::string& why, bool opening)
{
    std::fprintf(stderr, "tesmora-render: cannot write '%s': %s%s\n", output.c_str(), why.c_str(),
                 opening ? "; -o takes a writable file in an existing directory" : "");
    return 1;
}

// The processors this process may run on: what taskset or a container's
// CPU set leaves it, not every processor of the machine.
unsigned processors()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

int renderImage(const RenderOptions& o, const std::string& output, const ImageHooks& hooks)
{
    std::string error;
    const auto view = resolveView(o, error);
    if (!view) {
        std::fprintf(stderr, "tesmora-render: %s\n", error.c_str());
        return 2;
    }
    // The warning is about the engine's single-precision rows; samples are
    // computed at the precision the view needs.
    if (!view->warning.empty() && !needsSamples(o)) {
        if (hooks.note)
            hooks.note(view->warning);
        else
            std::fprintf(stderr, "tesmora-render: %s\n", view->warning.c_str());
    }

    // The file is opened before anything is rendered, so that a bad -o costs
    // no rendering; until it is committed the old file stays as it was, and
    // SIGINT, SIGTERM and SIGHUP (once the caller set that up) remove what
    // was written.
    OutputFile file;
    if (!file.open(output))
        return cannotWrite(output, file.error(), true);

    ::srandom(o.seed);
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(o.cRe, o.cIm);
    const unsigned threads = o.threads != 0 ? o.threads : processors();
    const auto maxIter = iterationLimit(o, view->window, threads, stderr, error);
    if (!maxIter) {
        std::fprintf(stderr, "tesmora-render: %s\n", error.c_str());
        return 1;
    }
    julia.maxIter = static_cast<std::uint32_t>(*maxIter);
    julia.xUL = view->window.xUL;
    julia.yUL = view->window.yUL;
    julia.xW = view->window.xW;
    julia.yW = view->window.yW;

    const EscapeRows engineRows(julia, kindOf(o.mode), o.width, o.height);
    std::optional<SampledView> sampled;
    if (needsSamples(o) && !(sampled = sampledView(o, *maxIter, *julia.colorizer, error))) {
        std::fprintf(stderr, "tesmora-render: %s\n", error.c_str());
        return 1;
    }
    const RowSource& rows = sampled ? static_cast<const RowSource&>(*sampled->rows) : engineRows;
    if (!engineRows.valid()) {
        std::fprintf(stderr, "tesmora-render: not enough memory for a %ux%u image\n", o.width, o.height);
        return 1;
    }
    if (o.mode == RenderMode::Smooth) {
        // The engine's own line for this mode (its whole-image renderer prints
        // it on standard output), here on standard error.
        const float hx = julia.xW / static_cast<float>(2 * std::uint64_t{o.width});
        const float span = hx * static_cast<float>(2 * std::uint64_t{o.width} + 16);
        std::fprintf(stderr, "%f %f %d\n", static_cast<double>(julia.xW), static_cast<double>(span),
                     static_cast<int>(o.width));
    }
    // The timed view's counts are raw, 320 where a block was filled: coloured
    // here with the same palette, only to be seen.
    const CountColours timedColours(*julia.colorizer);

    PngWriter png(file, o.width, o.height, o.compression);
    if (!png.begin())
        return cannotWrite(output, file.error(), false);
    const StreamSettings settings{threads, bandRowsFor(o.width, EscapeRows::kAlign), o.compression};
    const StreamOutcome outcome =
        streamBands(rows, o.mode == RenderMode::Timed ? &timedColours : nullptr, png, settings, hooks.progress);
    if (hooks.rendered)
        hooks.rendered();
    if (!outcome.written) {
        if (outcome.outputFailed)
            return cannotWrite(output, file.error(), false);
        std::fprintf(stderr, "tesmora-render: %s for a %ux%u image\n", outcome.problem.c_str(), o.width, o.height);
        return 1;
    }
    if (o.mode == RenderMode::Timed)
        std::fprintf(stderr, "Nanoseconds Taken: %" PRIu64 "\n", outcome.renderNanoseconds);
    if (!png.finish() || !file.commit())
        return cannotWrite(output, file.error(), false);
    if (!file.note().empty())
        std::fprintf(stderr, "tesmora-render: %s\n", file.note().c_str());
    return 0;
}
