// SPDX-License-Identifier: MIT
#include "Perturbation.h"

#include "PerturbedLanes.h"
#include "SamplePlain.h"

#include <vector>

namespace {

// Counts come from `lanes`; when continuous values are asked, each escaped orbit's last z is
// carried on here.
void run(const PerturbedRun& r, void (*lanes)(const PerturbedBatch&))
{
    const ReferenceOrbits& ref = *r.reference;
    // Sized 0 when ends are null, so the lanes receive null z pointers and store no end point.
    std::vector<double> zr(r.ends ? r.n : 0), zi(zr.size());
    lanes(PerturbedBatch{ref.re.data(), ref.im.data(), ref.centreEnd, static_cast<std::uint32_t>(ref.re.size()), r.dx,
                         r.dy, r.maxIter, r.n, r.counts, r.ends ? zr.data() : nullptr, r.ends ? zi.data() : nullptr,
                         r.mags});
    if (!r.ends)
        return;
    // Past its count an orbit needs no offsets: plain double steps to the
    // continuous value's bailout.
    const std::int64_t limit = std::int64_t{r.maxIter} + kSmoothMoreSteps;
    for (std::uint32_t k = 0; k < r.n; ++k) {
        // The lanes wrote 0 to mags for a bounded sample; the negated test also catches a NaN.
        if (!(r.mags[k] > 4.0)) {
            r.ends[k] = kBoundedEnd;
            r.mags[k] = 0;
            continue;
        }
        double x = zr[k], y = zi[k], mag = r.mags[k];
        // m starts at the escape count and steps until |z|^2 passes kSmoothBailout2 (65536) or m +
        // 1 reaches maxIter + kSmoothMoreSteps.
        std::int64_t m = r.counts[k];
        while (!(mag > 65536.0) && m + 1 < limit) {
            laneStep(x, y, r.cRe, r.cIm, mag);
            ++m;
        }
        r.ends[k] = static_cast<std::uint32_t>(m);
        r.mags[k] = mag;
    }
}

}  // namespace

void perturbedRun(const PerturbedRun& r, const SamplePath& path) { run(r, path.runPerturbed); }

void plainPerturbedRun(const PerturbedRun& r) { run(r, perturbedOneByOne); }
