// SPDX-License-Identifier: MIT
#include "EscapeSampler.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Every sample in scalar double arithmetic, the plain definition of a
// sample's count and continuous value at this precision.
class PlainDoubleSampler final : public EscapeSampler {
public:
    explicit PlainDoubleSampler(const SampleLattice& l)
        : l_(l)
    {
        const double s = 4.0 / (l.zoom * std::min(l.width, l.height));
        t_ = s / l.aa;
        x0_ = std::strtod(l.centerX.c_str(), nullptr) - l.width * s / 2 + t_ / 2 - s / 2;
        y0_ = std::strtod(l.centerY.c_str(), nullptr) + l.height * s / 2 - t_ / 2 + s / 2;
    }

    void row(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* counts,
             float* smooth) const override
    {
        const double y = y0_ - static_cast<double>(j) * t_;
        for (std::uint32_t k = 0; k < n; ++k) {
            double zr = x0_ + static_cast<double>(first + k) * t_, zi = y;
            std::int32_t count = 0;
            bool escaped = false;
            std::int32_t m = 0;
            for (; m < l_.maxIter; ++m) {
                const double r = zr * zr - zi * zi + l_.cRe;
                zi = 2 * zr * zi + l_.cIm;
                zr = r;
                if (zr * zr + zi * zi > 4.0) {
                    count = m;
                    escaped = true;
                    break;
                }
            }
            counts[k] = static_cast<std::uint32_t>(count);
            if (!smooth)
                continue;
            if (!escaped) {
                smooth[k] = kSmoothInterior;
                continue;
            }
            while (zr * zr + zi * zi <= kSmoothBailout2) {
                const double r = zr * zr - zi * zi + l_.cRe;
                zi = 2 * zr * zi + l_.cIm;
                zr = r;
                ++m;
            }
            smooth[k] = smoothValue(m, zr * zr + zi * zi);
        }
    }

    std::string description() const override { return "double precision"; }

private:
    SampleLattice l_;
    double t_;
    double x0_;
    double y0_;
};

}  // namespace

std::unique_ptr<EscapeSampler> makeEscapeSampler(const SampleLattice& lattice, std::string& error)
{
    if (lattice.width == 0 || lattice.height == 0 || lattice.aa == 0 || !(lattice.zoom > 0)) {
        error = "the view has no samples";
        return nullptr;
    }
    return std::make_unique<PlainDoubleSampler>(lattice);
}
