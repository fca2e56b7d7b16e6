// SPDX-License-Identifier: MIT
#include "Perturbation.h"

#include "SamplePlain.h"

#include <cmath>

namespace {

struct Lane {
    double dr;
    double di;
    double zr;  // Z_p + d after the last step
    double zi;
    double mag;
    std::uint32_t p;
    std::uint32_t end;
    std::int64_t n;  // steps taken
};

void start(Lane& s, double dr, double di, const ReferenceOrbits& ref)
{
    s.dr = dr;
    s.di = di;
    s.zr = s.zi = s.mag = 0;
    s.p = 0;
    s.end = ref.centreEnd;
    s.n = 0;
}

// One step; true once the sample has passed |z|^2 > 4.
inline bool step(Lane& s, const double* R, const double* I, std::uint32_t criticalStart, std::uint32_t criticalEnd)
{
    const double ar = 2 * R[s.p] + s.dr;
    const double ai = 2 * I[s.p] + s.di;
    const double nr = std::fma(ar, s.dr, -(ai * s.di));
    const double ni = std::fma(ar, s.di, ai * s.dr);
    ++s.p;
    s.dr = nr;
    s.di = ni;
    s.zr = R[s.p] + nr;
    s.zi = I[s.p] + ni;
    s.mag = std::fma(s.zi, s.zi, s.zr * s.zr);
    ++s.n;
    if (s.mag > 4.0)
        return true;
    if (std::fma(ni, ni, nr * nr) > s.mag || s.p + 1 == s.end) {
        s.p = criticalStart;
        s.end = criticalEnd;
        s.dr = s.zr;
        s.di = s.zi;
    }
    return false;
}

// The sample's values once its count is decided: escaped (it passed 4 at
// step s.n - 1) or bounded.
void settle(const PerturbedRun& r, std::uint32_t k, Lane& s, bool escaped)
{
    r.counts[k] = escaped ? static_cast<std::uint32_t>(s.n - 1) : 0u;
    if (!r.ends)
        return;
    if (!escaped) {
        r.ends[k] = kBoundedEnd;
        r.mags[k] = 0;
        return;
    }
    // Past the count the orbit needs no offsets: plain double steps.
    std::int64_t m = s.n - 1;
    const std::int64_t limit = std::int64_t{r.maxIter} + kSmoothMoreSteps;
    while (!(s.mag > 65536.0) && m + 1 < limit) {
        laneStep(s.zr, s.zi, r.cRe, r.cIm, s.mag);
        ++m;
    }
    r.ends[k] = static_cast<std::uint32_t>(m);
    r.mags[k] = s.mag;
}

}  // namespace

void plainPerturbedRun(const PerturbedRun& r)
{
    const ReferenceOrbits& ref = *r.reference;
    const std::uint32_t critical = ref.centreEnd, criticalEnd = static_cast<std::uint32_t>(ref.re.size());
    for (std::uint32_t k = 0; k < r.n; ++k) {
        Lane s;
        start(s, r.dx[k], r.dy, ref);
        bool escaped = false;
        while (s.n < r.maxIter && !escaped)
            escaped = step(s, ref.re.data(), ref.im.data(), critical, criticalEnd);
        settle(r, k, s, escaped);
    }
}

void perturbedRun(const PerturbedRun& r)
{
    // A step is a chain of four roundings on each sample; eight samples side
    // by side give the out-of-order core independent chains to overlap.
    constexpr int kLanes = 8;
    const ReferenceOrbits& ref = *r.reference;
    const std::uint32_t critical = ref.centreEnd, criticalEnd = static_cast<std::uint32_t>(ref.re.size());
    const double* R = ref.re.data();
    const double* I = ref.im.data();
    Lane lane[kLanes];
    std::uint32_t sample[kLanes];
    bool busy[kLanes];
    std::uint32_t next = 0;
    int active = 0;
    auto take = [&](int l) {
        busy[l] = next < r.n;
        if (!busy[l] || r.maxIter <= 0) {
            // With no step to take, every sample is bounded at once.
            for (; r.maxIter <= 0 && next < r.n; ++next) {
                Lane s;
                start(s, 0, 0, ref);
                settle(r, next, s, false);
            }
            busy[l] = false;
            return;
        }
        start(lane[l], r.dx[next], r.dy, ref);
        sample[l] = next++;
        ++active;
    };
    for (int l = 0; l < kLanes; ++l)
        take(l);
    while (active > 0) {
        for (int l = 0; l < kLanes; ++l) {
            if (!busy[l])
                continue;
            const bool escaped = step(lane[l], R, I, critical, criticalEnd);
            if (escaped || lane[l].n >= r.maxIter) {
                settle(r, sample[l], lane[l], escaped);
                --active;
                take(l);
            }
        }
    }
}
