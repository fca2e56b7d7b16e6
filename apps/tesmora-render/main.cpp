// SPDX-License-Identifier: MIT
#include "OutputFile.h"
#include "Progress.h"
#include "RenderImage.h"
#include "RenderOptions.h"
#include "RenderSequence.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

    removeOutputsOnSignals();
    Progress progress(stderr, ::isatty(STDERR_FILENO) == 1);
    if (o.frames > 0)
        return renderSequence(o, progress);
    ImageHooks hooks;
    hooks.progress = [&](std::uint32_t done, std::uint32_t total) { progress.update(done, total); };
    hooks.rendered = [&] { progress.clear(); };
    return renderImage(o, o.output, hooks);
}
