// SPDX-License-Identifier: MIT
#include "IterationLimit.h"

#include "ShareWork.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// A probe's place on the grid.
struct Probe {
    std::uint32_t column;
    std::uint32_t row;
};

// The probe grid's sides: the view's shape, about kProbes in all, never more
// than the image's own pixels along either side.
std::pair<std::uint32_t, std::uint32_t> gridOf(const SampleLattice& view)
{
    const double aspect = static_cast<double>(view.width) / view.height;
    const double side = std::sqrt(IterationLimit::kProbes / aspect);
    auto clamp = [](double v, std::uint32_t most) {
        return static_cast<std::uint32_t>(std::clamp(std::round(v), 1.0, static_cast<double>(most)));
    };
    return {clamp(side * aspect, view.width), clamp(side, view.height)};
}

// Which of `probes` stay bounded at the sampler's limit: runs of neighbours
// in a row are asked together, the probes split among the threads in
// contiguous parts.
std::vector<char> stillBounded(const EscapeSampler& sampler, const std::vector<Probe>& probes, unsigned threads)
{
    std::vector<char> bounded(probes.size());
    auto part = [&](std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t> counts;
        std::vector<float> nu;
        for (std::size_t k = begin; k < end;) {
            std::size_t run = 1;
            while (k + run < end && probes[k + run].row == probes[k].row &&
                   probes[k + run].column == probes[k].column + run)
                ++run;
            counts.resize(run);
            nu.resize(run);
            sampler.row(probes[k].row, probes[k].column, static_cast<std::uint32_t>(run), counts.data(), nu.data());
            for (std::size_t r = 0; r < run; ++r)
                bounded[k + r] = nu[r] == kSmoothInterior;
            k += run;
        }
    };
    const std::size_t n = probes.size();
    const unsigned parts = static_cast<unsigned>(std::clamp<std::size_t>(n / 256, 1, std::max(1u, threads)));
    std::atomic<unsigned> next{0};
    shareWork(parts, [&] {
        for (unsigned t; (t = next.fetch_add(1)) < parts;)
            part(n * t / parts, n * (t + 1) / parts);
    });
    return bounded;
}

}  // namespace

std::optional<IterationLimitChoice> IterationLimit::choose(const SampleLattice& view, unsigned threads,
                                                           std::string& error, std::int32_t ceiling)
{
    SampleLattice grid = view;
    std::tie(grid.width, grid.height) = gridOf(view);
    // The same view across fewer, larger pixels: the shorter side spans
    // 4 / zoom whatever the number of pixels, so the zoom stays.
    grid.aa = 1;

    std::vector<Probe> probes;
    probes.reserve(std::size_t{grid.width} * grid.height);
    for (std::uint32_t j = 0; j < grid.height; ++j)
        for (std::uint32_t i = 0; i < grid.width; ++i)
            probes.push_back({i, j});

    IterationLimitChoice choice;
    choice.probes = static_cast<std::uint32_t>(probes.size());
    const double total = static_cast<double>(probes.size());
    for (std::int32_t limit = kFirstLimit;; limit *= 2) {
        grid.maxIter = limit;
        const auto sampler = makeEscapeSampler(grid, error);
        if (!sampler)
            return std::nullopt;
        const std::vector<char> bounded = stillBounded(*sampler, probes, threads);
        std::vector<Probe> next;
        for (std::size_t k = 0; k < probes.size(); ++k)
            if (bounded[k])
                next.push_back(probes[k]);
        if (limit > kFirstLimit) {
            // The probes bounded at limit / 2 that escape by this limit.
            const double changed = static_cast<double>(probes.size() - next.size()) / total;
            if (changed < kSettledShare) {
                choice.limit = limit / 2;
                choice.lastChange = changed;
                return choice;
            }
        }
        // Nothing bounded is left to change at any higher limit.
        if (next.empty()) {
            choice.limit = limit;
            return choice;
        }
        if (limit >= ceiling) {
            choice.limit = limit;
            choice.atCeiling = true;
            return choice;
        }
        probes = std::move(next);
    }
}
