// SPDX-License-Identifier: MIT
#include "RenderSequence.h"

#include "FramePattern.h"
#include "FrameZoom.h"
#include "Progress.h"
#include "RenderImage.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// A frame's file is written under its name only once complete, so a
// regular file there is a whole frame. Anything else (a directory, say) is
// no frame: rendering it fails and says why.
bool frameExists(const std::string& name)
{
    struct stat info{};
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

RenderOptions frameOptions(const RenderOptions& o, std::uint32_t k)
{
    RenderOptions frame = o;
    frame.zoom = frameZoom(o.zoom, o.zoomTo, o.frames, k);
    return frame;
}

}  // namespace

int renderSequence(const RenderOptions& o, Progress& progress)
{
    std::string error;
    const auto pattern = FramePattern::parse(o.output, error);
    if (!pattern) {
        std::fprintf(stderr, "tesmora-render: bad value '%s' for -o: %s\n", o.output.c_str(), error.c_str());
        return 2;
    }
    const std::uint32_t first = o.first;
    const std::uint32_t last = o.last != 0 ? o.last : o.frames;

    // Zooms between two frames' zooms give views between theirs: when the
    // ends of the range have views, every frame has one.
    for (const std::uint32_t k : {first, last - 1})
        if (!viewIsGood(frameOptions(o, k), error)) {
            std::fprintf(stderr, "tesmora-render: frame %u: %s\n", k, error.c_str());
            return 2;
        }

    std::uint32_t skipped = 0;
    if (o.resume) {
        for (std::uint32_t k = first; k < last; ++k)
            skipped += frameExists(pattern->name(k)) ? 1 : 0;
        std::fprintf(stderr, "tesmora-render: %u of %u frames already written, skipped\n", skipped, last - first);
    }
    const std::uint32_t toRender = last - first - skipped;

    // The first line about the view stands for the sequence: a deep zoom
    // would otherwise repeat it for every frame.
    bool noted = false;
    std::uint32_t rendered = 0;
    ImageHooks hooks;
    hooks.note = [&](const std::string& line) {
        if (!noted)
            std::fprintf(stderr, "tesmora-render: %s\n", line.c_str());
        noted = true;
    };
    // The arithmetic is said again only when a frame changes it.
    std::string arithmetic;
    hooks.arithmetic = [&](const std::string& line) {
        if (line != arithmetic)
            std::fprintf(stderr, "tesmora-render: %s\n", line.c_str());
        arithmetic = line;
    };
    // Every frame has the same bands, so frames and bands make one count.
    hooks.progress = [&](std::uint32_t done, std::uint32_t total) {
        progress.update(std::uint64_t{rendered} * total + done, std::uint64_t{toRender} * total);
    };
    hooks.rendered = [&] { progress.clear(); };

    for (std::uint32_t k = first; k < last; ++k) {
        const std::string name = pattern->name(k);
        if (o.resume && frameExists(name))
            continue;
        progress.setLabel("frame " + std::to_string(rendered + 1) + " of " + std::to_string(toRender));
        const int status = renderImage(frameOptions(o, k), name, hooks);
        if (status != 0)
            return status;
        ++rendered;
    }
    return 0;
}
