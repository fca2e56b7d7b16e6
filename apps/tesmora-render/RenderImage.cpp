// SPDX-License-Identifier: MIT
#include "RenderImage.h"

#include "BandStream.h"
#include "CountsFile.h"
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
#include <optional>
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

// `option` names what takes the file when it could not be opened.
int cannotWrite(const std::string& output, const std::string& why, const char* option = nullptr)
{
    const std::string hint =
        option ? std::string("; ") + option + " takes a writable file in an existing directory" : std::string();
    std::fprintf(stderr, "tesmora-render: cannot write '%s': %s%s\n", output.c_str(), why.c_str(), hint.c_str());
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

bool coloursCounts(const RenderOptions& o)
{
    return o.mode == RenderMode::Block || o.mode == RenderMode::ScanLine || o.mode == RenderMode::Guess;
}

// A view by centre and zoom is sampled at the precision its counts need, for
// the picture or for --counts.
bool takesSamples(const RenderOptions& o)
{
    return !o.window && !o.stretch && (coloursCounts(o) || !o.counts.empty());
}

// Whether the picture is drawn from those samples. Banded pictures that
// single precision gets right stay the engine's own block, scan-line and
// guess renderers, to the bit; smooth and timed, --window and --stretch
// always are.
bool drawnFromSamples(const RenderOptions& o, const EscapeSampler& sampler)
{
    return coloursCounts(o) && (needsSamples(o) || sampler.description() != kSinglePrecision);
}

}  // namespace

bool viewIsGood(const RenderOptions& o, std::string& error)
{
    if (takesSamples(o)) {
        // The arithmetic does not depend on the limit: one step decides.
        const auto sampler = samplerOf(o, 1, o.aa, error);
        if (!sampler)
            return false;
        if (drawnFromSamples(o, *sampler))
            return true;
    }
    return resolveView(o, error).has_value();
}

int renderImage(const RenderOptions& o, const std::string& output, const ImageHooks& hooks)
{
    std::string error;
    const unsigned threads = o.threads != 0 ? o.threads : processors();
    // One line on standard error saying why, and the exit status.
    const auto failed = [&error](int status) {
        std::fprintf(stderr, "tesmora-render: %s\n", error.c_str());
        return status;
    };
    const auto say = [](const std::function<void(const std::string&)>& hook, const std::string& line) {
        if (hook)
            hook(line);
        else
            std::fprintf(stderr, "tesmora-render: %s\n", line.c_str());
    };

    // The files are opened before anything is computed, so that a bad name
    // costs nothing; until they are committed the old files stay as
    // they were, and SIGINT, SIGTERM and SIGHUP (once the caller set that up)
    // remove what was written.
    OutputFile file;
    if (!file.open(output))
        return cannotWrite(output, file.error(), "-o");
    OutputFile countsFile;
    if (!o.counts.empty() && !countsFile.open(o.counts))
        return cannotWrite(o.counts, countsFile.error(), "--counts");

    std::optional<ResolvedView> view;
    std::optional<std::int32_t> maxIter;
    std::unique_ptr<EscapeSampler> sampler;
    if (takesSamples(o)) {
        // The limit's probes are the first samples: a view they refuse is bad.
        maxIter = iterationLimit(o, nullptr, threads, stderr, error);
        if (!maxIter)
            return failed(2);
        sampler = samplerOf(o, *maxIter, o.aa, error);
        if (!sampler)
            return failed(2);
    }
    const bool sampled = sampler && drawnFromSamples(o, *sampler);
    if (!sampled) {
        view = resolveView(o, error);
        if (!view)
            return failed(2);
        if (!view->warning.empty())
            say(hooks.note, view->warning);
        if (!maxIter && !(maxIter = iterationLimit(o, &view->window, threads, stderr, error)))
            return failed(1);
    }
    // Single precision is the engine's own arithmetic, said only beside the
    // counts it gave.
    if ((sampled && sampler->description() != kSinglePrecision) || !o.counts.empty())
        say(hooks.arithmetic, sampler->description());
    // The counts are of the image's pixels, whatever the anti-aliasing.
    std::unique_ptr<EscapeSampler> pixelSampler;
    if (!o.counts.empty() && o.aa != 1 && !(pixelSampler = samplerOf(o, *maxIter, 1, error)))
        return failed(2);

    ::srandom(o.seed);
    Julia julia;
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    julia.setColorizer(std::move(colorizer));
    julia.juliaAtPointWithReal(o.cRe, o.cIm);
    julia.maxIter = static_cast<std::uint32_t>(*maxIter);
    if (view) {
        julia.xUL = view->window.xUL;
        julia.yUL = view->window.yUL;
        julia.xW = view->window.xW;
        julia.yW = view->window.yW;
    }
    if (!o.counts.empty() &&
        !writeCounts(pixelSampler ? *pixelSampler : *sampler, o.width, o.height, threads, countsFile))
        return cannotWrite(o.counts, countsFile.error());

    // One of the two, never both: the engine's rows keep tables of their own.
    std::optional<EscapeRows> engineRows;
    std::optional<SampledView> samples;
    if (sampled)
        samples = sampledView(o, std::move(sampler), *julia.colorizer);
    else
        engineRows.emplace(julia, kindOf(o.mode), o.width, o.height);
    const RowSource& rows = samples ? static_cast<const RowSource&>(*samples->rows) : *engineRows;
    if (engineRows && !engineRows->valid()) {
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
        return cannotWrite(output, file.error());
    const StreamSettings settings{threads, bandRowsFor(o.width, EscapeRows::kAlign), o.compression};
    const StreamOutcome outcome =
        streamBands(rows, o.mode == RenderMode::Timed ? &timedColours : nullptr, png, settings, hooks.progress);
    if (hooks.rendered)
        hooks.rendered();
    if (!outcome.written) {
        if (outcome.outputFailed)
            return cannotWrite(output, file.error());
        std::fprintf(stderr, "tesmora-render: %s for a %ux%u image\n", outcome.problem.c_str(), o.width, o.height);
        return 1;
    }
    if (o.mode == RenderMode::Timed)
        std::fprintf(stderr, "Nanoseconds Taken: %" PRIu64 "\n", outcome.renderNanoseconds);
    if (!png.finish() || !file.commit())
        return cannotWrite(output, file.error());
    if (!o.counts.empty() && !countsFile.commit())
        return cannotWrite(o.counts, countsFile.error());
    if (!file.note().empty())
        std::fprintf(stderr, "tesmora-render: %s\n", file.note().c_str());
    return 0;
}
