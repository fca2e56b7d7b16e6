// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// Escape-time samples of a view given by its centre, to any number of
// digits, and a zoom: the engine's own images keep their float window and
// kernels; this is the way to views those cannot resolve, to continuous
// colouring and to anti-aliasing.
//
// Sample (i, j) of the lattice of a W x H image refined `aa` times each way
// ((W * aa) x (H * aa) samples, i and j from 0, j from the top) lies at
//   x = cx - W*s/2 + (i + 1/2) * t - s/2,
//   y = cy + H*s/2 - (j + 1/2) * t + s/2,
// with s = 4 / (zoom * min(W, H)) the pixel's side and t = s / aa, exactly:
// with aa = 1, column i and row j are at cx - W*s/2 + i*s and
// cy + H*s/2 - j*s, the image's corner pixel on its corner.
struct SampleLattice {
    std::string centerX = "0";  // decimal, any length: "-0.743643887037158704752191506114774"
    std::string centerY = "0";
    double zoom = 1.0;
    std::uint32_t width = 1;  // of the image, in pixels
    std::uint32_t height = 1;
    std::uint32_t aa = 1;
    double cRe = 0.0;  // c, the same double for every precision
    double cIm = 0.0;
    std::int32_t maxIter = 256;
};

// The continuous value of a point that escapes: the orbit goes on after the
// count's bailout (|z|^2 > 4) until |z_m|^2 > kSmoothBailout2, however many
// iterations past maxIter that takes (a handful), and then
//   nu = m + 1 - log2(ln |z_m| / ln R),   R = 2^8,
// which runs from m + 1 down to m as |z_m| goes from R to R^2, so nu is
// continuous across the lines where m steps. A point bounded for maxIter
// iterations has kSmoothInterior.
inline constexpr double kSmoothBailout2 = 65536.0;  // R^2
inline constexpr float kSmoothInterior = -1.0f;

// log2 of a positive normal double, to about 1e-11, with a fixed sequence of
// operations each rounded once (no library call), so that the wide paths
// reproduce it to the bit: x = 2^e f with f in [sqrt(1/2), sqrt(2)), and
// log2 f = t P(t^2) with t = (f - 1) / (f + 1), P the series of
// 2 atanh(t) / ln 2 to t^10 (|t| <= 0.172, so the next term is below
// 6e-11 of the sum). Zero, subnormals, infinities and NaN go to std::log2.
inline constexpr double kLog2Series[6] = {2.8853900817779268,     2.8853900817779268 / 3, 2.8853900817779268 / 5,
                                          2.8853900817779268 / 7, 2.8853900817779268 / 9, 2.8853900817779268 / 11};

inline double smoothLog2(double x)
{
    if (!(x >= 0x1p-1022 && x <= 0x1.fffffffffffffp+1023))
        return std::log2(x);
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    std::int64_t e = static_cast<std::int64_t>(bits >> 52) - 1023;
    const std::uint64_t fraction = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double f;
    std::memcpy(&f, &fraction, sizeof f);
    if (f >= 1.4142135623730951) {
        f *= 0.5;
        e += 1;
    }
    const double t = (f - 1.0) / (f + 1.0);
    const double t2 = t * t;
    double p = kLog2Series[5];
    for (int k = 4; k >= 0; --k)
        p = std::fma(p, t2, kLog2Series[k]);
    return static_cast<double>(e) + t * p;
}

// nu from m and |z_m|^2 (> kSmoothBailout2), in double: every precision's
// orbit ends here.
inline float smoothValue(std::int32_t m, double mag2)
{
    // ln|z| / ln R = (ln |z|^2 / 2) / (8 ln 2) = log2(|z|^2) / 16.
    return static_cast<float>((static_cast<double>(m) + 1.0) - smoothLog2(smoothLog2(mag2) / 16.0));
}

// The description of a sampler in the engine's own arithmetic.
inline constexpr const char* kSinglePrecision = "single precision";

class EscapeSampler {
public:
    virtual ~EscapeSampler() = default;

    // Samples first .. first + n - 1 of sample row j: counts[k] the escape
    // count (the index from 0 of the first iteration whose result has
    // |z|^2 > 4, 0 when bounded for maxIter iterations), and smooth[k] the
    // continuous value when `smooth` is not null. Only reads the sampler, so
    // rows may be asked on any number of threads at once, in any pieces:
    // a sample's values never depend on which.
    virtual void row(std::uint64_t j, std::uint64_t first, std::uint32_t n, std::uint32_t* counts,
                     float* smooth) const = 0;

    // One line for standard error: the arithmetic chosen, e.g. "single
    // precision", "double precision", "perturbation, reference at 52 digits".
    virtual std::string description() const = 0;
};

// The sampler of a lattice at the precision its counts need, with what it
// needs prepared (a reference orbit); null and one line on `error` when the
// lattice cannot be had.
std::unique_ptr<EscapeSampler> makeEscapeSampler(const SampleLattice& lattice, std::string& error);
