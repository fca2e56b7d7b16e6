// SPDX-License-Identifier: MIT
#include "EscapeSampler.h"

#include "ExactLattice.h"
#include "Perturbation.h"
#include "ReferenceOrbit.h"
#include "SampleBatch.h"
#include "SamplePlain.h"

#include <cmath>
#include <vector>

namespace {

// Rounding moves a start point by half an ulp, and an orbit that lingers by
// the set's edge stretches that as much as it stretches the step between
// neighbouring samples, so what decides is the step in ulps of the view's
// largest coordinate. Against exact counts of a 96 x 54 view at a boundary
// point of c = -0.123 + 0.745i, maxIter 1000, float agreed on 99.98% of
// the pixels with 6214 ulps to the step, 99.86% with 2071, 99.63% with 621
// and 94.5% with 6; double on 99.92% with 33000 and 99.58% with 330. From
// 2^10 ulps a step on, about 99.7% or better: float up to zoom 30 at
// 1920 x 1080, and a 6000 x 6000 view of the whole set stays in float.
constexpr int kUlpsPerStep = 10;

bool resolves(const ExactLattice& lattice, int mantissaBits)
{
    const double ulp = std::ldexp(1.0, std::ilogb(lattice.largest()) - mantissaBits);
    return lattice.spacing() >= std::ldexp(ulp, kUlpsPerStep);
}

// Samples whose row or columns lie outside the lattice count 0, bounded.
bool outside(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint64_t rows, std::uint64_t columns,
             std::uint32_t* counts, float* smooth)
{
    if (j < rows && first <= columns && n <= columns - first)
        return false;
    for (std::uint32_t k = 0; k < n; ++k) {
        counts[k] = 0;
        if (smooth)
            smooth[k] = kSmoothInterior;
    }
    return true;
}

// Runs `orbits` with room for where each orbit ended and how large it was
// there when continuous values are asked (null pointers when not), and
// turns those into the values.
template <class Orbits>
void withEnds(const SamplePath& path, std::uint32_t n, float* smooth, Orbits orbits)
{
    if (!smooth) {
        orbits(nullptr, nullptr);
        return;
    }
    std::vector<std::uint32_t> ends(n);
    std::vector<double> mags(n);
    orbits(ends.data(), mags.data());
    smoothValues(&path, ends.data(), mags.data(), n, smooth);
}

template <class T>
class LaneSampler final : public EscapeSampler {
public:
    LaneSampler(const ExactLattice& lattice, const SampleLattice& l)
        : xs_(lattice.xs(T())),
          ys_(lattice.ys(T())),
          cRe_(static_cast<T>(l.cRe)),
          cIm_(static_cast<T>(l.cIm)),
          maxIter_(l.maxIter),
          path_(bestSamplePath())
    {
    }

    void row(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* counts,
             float* smooth) const override
    {
        if (outside(j, first, n, ys_.size(), xs_.size(), counts, smooth))
            return;
        withEnds(path_, n, smooth, [&](std::uint32_t* ends, double* mags) {
            const LaneRun<T> run{xs_.data() + first, ys_[j], cRe_, cIm_, maxIter_, n, counts, ends, mags};
            if constexpr (std::is_same_v<T, float>)
                path_.runFloat(run);
            else
                path_.runDouble(run);
        });
    }

    std::string description() const override
    {
        return std::is_same_v<T, float> ? kSinglePrecision : "double precision";
    }

private:
    std::vector<T> xs_;
    std::vector<T> ys_;
    T cRe_;
    T cIm_;
    std::int32_t maxIter_;
    const SamplePath& path_;
};

class PerturbedSampler final : public EscapeSampler {
public:
    PerturbedSampler(const ExactLattice& lattice, const SampleLattice& l)
        : dx_(lattice.xOffsets()),
          dy_(lattice.yOffsets()),
          bits_(lattice.bitsBelowSpacing(66)),
          reference_(referenceOrbits(lattice, l.cRe, l.cIm, l.maxIter, bits_)),
          cRe_(l.cRe),
          cIm_(l.cIm),
          maxIter_(l.maxIter),
          path_(bestSamplePath())
    {
    }

    void row(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* counts,
             float* smooth) const override
    {
        if (outside(j, first, n, dy_.size(), dx_.size(), counts, smooth))
            return;
        withEnds(path_, n, smooth, [&](std::uint32_t* ends, double* mags) {
            perturbedRun(
                PerturbedRun{&reference_, dx_.data() + first, dy_[j], cRe_, cIm_, maxIter_, n, counts, ends, mags},
                path_);
        });
    }

    std::string description() const override
    {
        const long digits = static_cast<long>(std::ceil(static_cast<double>(bits_) * std::log10(2.0)));
        return "perturbation, reference at " + std::to_string(digits) + " digits";
    }

private:
    std::vector<double> dx_;
    std::vector<double> dy_;
    mpfr_prec_t bits_;
    ReferenceOrbits reference_;
    double cRe_;
    double cIm_;
    std::int32_t maxIter_;
    const SamplePath& path_;
};

}  // namespace

std::unique_ptr<EscapeSampler> makeEscapeSampler(const SampleLattice& lattice, std::string& error)
{
    ExactLattice exact;
    if (!exact.open(lattice, error))
        return nullptr;
    // Offsets of a view deeper than this come near double's smallest normal
    // numbers, where they would lose their digits.
    if (lattice.zoom > 1e300) {
        error = "the zoom is deeper than 1e300";
        return nullptr;
    }
    // Far out every point escapes at once, and the continuous value needs
    // |z_1|^2, about the fourth power of the start: it overflows float from
    // 2^32 out and double from 2^256. Float takes views within 2^24, double
    // anything else within 2^200; a view beyond that shows nothing.
    if (exact.largest() >= 0x1p200) {
        error = "the view reaches past 1e60 from 0, where every point escapes at once";
        return nullptr;
    }
    if (exact.largest() < 0x1p24 && resolves(exact, 23))
        return std::make_unique<LaneSampler<float>>(exact, lattice);
    if (resolves(exact, 52))
        return std::make_unique<LaneSampler<double>>(exact, lattice);
    return std::make_unique<PerturbedSampler>(exact, lattice);
}
