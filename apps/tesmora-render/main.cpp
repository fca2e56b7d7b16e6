// SPDX-License-Identifier: MIT
#include "BandStream.h"
#include "CountsFile.h"
#include "EscapeColour.h"
#include "EscapeRows.h"
#include "EscapeSampler.h"
#include "Julia.h"
#include "OutputFile.h"
#include "PngStream.h"
#include "Progress.h"
#include "RenderOptions.h"
#include "RenderView.h"
#include "SampledRows.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// The processors this process may run on: what taskset or a container's
// CPU set leaves it, not every processor of the machine.
unsigned processors()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int cannotWrite(const std::string& name, const std::string& why, bool opening)
{
    std::fprintf(stderr, "tesmora-render: cannot write '%s': %s%s\n", name.c_str(), why.c_str(),
                 opening ? "; it takes a writable file in an existing directory" : "");
    return 1;
}

int cannotWrite(const RenderOptions& o, const std::string& why, bool opening)
{
    std::fprintf(stderr, "tesmora-render: cannot write '%s': %s%s\n", o.output.c_str(), why.c_str(),
                 opening ? "; -o takes a writable file in an existing directory" : "");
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
    if (o.version) {
        std::fputs(renderVersion().c_str(), stdout);
        return 0;
    }
    // A view by centre and zoom is sampled at the precision its counts need;
    // where that is single precision the engine's own block, scan-line and
    // guess renderers draw it as they always have.
    const bool coloursCounts =
        o.mode == RenderMode::Block || o.mode == RenderMode::ScanLine || o.mode == RenderMode::Guess;
    std::unique_ptr<EscapeSampler> sampler;
    if (!o.window && !o.stretch && (coloursCounts || !o.counts.empty())) {
        const SampleLattice lattice{o.centerXText, o.centerYText, o.zoom, o.width, o.height, 1, o.cReWide, o.cImWide,
                                    static_cast<std::int32_t>(o.maxIter)};
        sampler = makeEscapeSampler(lattice, error);
        if (!sampler) {
            std::fprintf(stderr, "tesmora-render: bad --center %s,%s --zoom %.17g: %s\n", o.centerXText.c_str(),
                         o.centerYText.c_str(), o.zoom, error.c_str());
            return 2;
        }
    }
    const bool sampled = sampler && coloursCounts && sampler->description() != "single precision";
    std::optional<ResolvedView> view;
    if (!sampled) {
        view = resolveView(o, error);
        if (!view) {
            std::fprintf(stderr, "tesmora-render: %s\n", error.c_str());
            return 2;
        }
        if (!view->warning.empty())
            std::fprintf(stderr, "tesmora-render: %s\n", view->warning.c_str());
    }
    if (sampled || !o.counts.empty())
        std::fprintf(stderr, "tesmora-render: %s\n", sampler->description().c_str());

    // The file is opened before anything is rendered, so that a bad -o costs
    // no rendering; until it is committed the old file stays as it was, and
    // SIGINT, SIGTERM and SIGHUP remove what was written.
    removeOutputsOnSignals();
    OutputFile file;
    if (!file.open(o.output))
        return cannotWrite(o, file.error(), true);
    OutputFile countsFile;
    if (!o.counts.empty() && !countsFile.open(o.counts))
        return cannotWrite(o.counts, countsFile.error(), true);

    ::srandom(o.seed);
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(o.cRe, o.cIm);
    julia.maxIter = o.maxIter;
    if (view) {
        julia.xUL = view->window.xUL;
        julia.yUL = view->window.yUL;
        julia.xW = view->window.xW;
        julia.yW = view->window.yW;
    }
    const unsigned threads = o.threads != 0 ? o.threads : processors();
    if (!o.counts.empty() && !writeCounts(*sampler, o.width, o.height, threads, countsFile))
        return cannotWrite(o.counts, countsFile.error(), false);

    const EscapeRows engineRows(julia, kindOf(o.mode), o.width, o.height);
    const CountColours sampledColours(*julia.colorizer);
    std::optional<SampledRows> sampledRows;
    if (sampled)
        sampledRows.emplace(*sampler, &sampledColours, o.width, o.height);
    const RowSource& rows = sampled ? static_cast<const RowSource&>(*sampledRows) : engineRows;
    if (!sampled && !engineRows.valid()) {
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
        return cannotWrite(o, file.error(), false);
    const StreamSettings settings{threads, bandRowsFor(o.width, EscapeRows::kAlign), o.compression};
    Progress progress(stderr, ::isatty(STDERR_FILENO) == 1);
    const StreamOutcome outcome =
        streamBands(rows, o.mode == RenderMode::Timed ? &timedColours : nullptr, png, settings,
                    [&](std::uint32_t done, std::uint32_t total) { progress.update(done, total); });
    progress.clear();
    if (!outcome.written) {
        if (outcome.outputFailed)
            return cannotWrite(o, file.error(), false);
        std::fprintf(stderr, "tesmora-render: %s for a %ux%u image\n", outcome.problem.c_str(), o.width, o.height);
        return 1;
    }
    if (o.mode == RenderMode::Timed)
        std::fprintf(stderr, "Nanoseconds Taken: %" PRIu64 "\n", outcome.renderNanoseconds);
    if (!png.finish() || !file.commit())
        return cannotWrite(o, file.error(), false);
    if (!o.counts.empty() && !countsFile.commit())
        return cannotWrite(o.counts, countsFile.error(), false);
    if (!file.note().empty())
        std::fprintf(stderr, "tesmora-render: %s\n", file.note().c_str());
    return 0;
}
