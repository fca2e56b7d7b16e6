// SPDX-License-Identifier: MIT
#pragma once

#include "ContinuousRows.h"
#include "EscapeSampler.h"
#include "RenderOptions.h"
#include "RenderView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The lattice of the image's samples: its centre, zoom, size, aa, c and
// limit.
SampleLattice latticeOf(const RenderOptions& o, std::int32_t maxIter);

// The limit to render with: the one asked, or, for auto, the one chosen
// from the view (the rectangle of --window and --stretch, else the centre and
// zoom), said in one line on `log`. Nothing and one line on `error` when the
// probes cannot be sampled.
std::optional<std::int32_t> iterationLimit(const RenderOptions& o, const ViewWindow* window, unsigned threads,
                                           std::FILE* log, std::string& error);

// An image coloured from samples, continuous or banded at any aa: the rows
// and the sampler they read.
struct SampledView {
    std::unique_ptr<EscapeSampler> sampler;
    std::unique_ptr<ContinuousRows> rows;
};

// Whether the options need one: all but bands at aa 1, which the engine's
// own rows give.
bool needsSamples(const RenderOptions& o);

// The sampler of the options' view at `maxIter` on a lattice `aa` times
// finer than the image, or null and one line on `error`.
std::unique_ptr<EscapeSampler> samplerOf(const RenderOptions& o, std::int32_t maxIter, std::uint32_t aa,
                                         std::string& error);

// The image's rows coloured from that sampler's samples.
SampledView sampledView(const RenderOptions& o, std::unique_ptr<EscapeSampler> sampler, const Colorizer& colorizer);
