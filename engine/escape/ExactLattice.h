// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeSampler.h"

#include <mpfr.h>

#include <cstdint>
#include <string>
#include <vector>

// MPFR number with its lifetime.
class BigFloat {
public:
    explicit BigFloat(mpfr_prec_t bits) { mpfr_init2(v_, bits); }
    ~BigFloat() { mpfr_clear(v_); }
    BigFloat(const BigFloat&) = delete;
    BigFloat& operator=(const BigFloat&) = delete;
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

private:
    mpfr_t v_;
};

// The sample lattice of EscapeSampler.h taken exactly. With
// u = 2 / (zoom * min(W, H) * aa), sample column i lies at cx + kx(i) * u and
// sample row j at cy + ky(j) * u, kx(i) = 2i + 1 - aa (W + 1) and
// ky(j) = aa (H + 1) - (2j + 1) whole numbers: every coordinate handed out
// is that value, worked out in MPFR with 100 bits to spare and rounded once
// to the precision asked for.
class ExactLattice {
public:
    // False, with one line on `error`, when a centre is no decimal number or
    // the lattice has no samples.
    bool open(const SampleLattice& lattice, std::string& error);

    std::uint64_t columns() const { return columns_; }
    std::uint64_t rows() const { return rows_; }
    // The spacing of samples, rounded; and the largest |coordinate| of the
    // lattice, at least 1 (orbits pass through values of that order).
    double spacing() const { return spacing_; }
    double largest() const { return largest_; }

    // Bits that hold the centre to `below` bits under the sample spacing.
    mpfr_prec_t bitsBelowSpacing(long below) const;

    std::vector<float> xs(float) const;
    std::vector<float> ys(float) const;
    std::vector<double> xs(double) const;
    std::vector<double> ys(double) const;
    // kx(i) * u and ky(j) * u: offsets from the centre.
    std::vector<double> xOffsets() const;
    std::vector<double> yOffsets() const;

    // The centre at the precision of `x` and `y`, rounded to nearest.
    void centre(mpfr_ptr x, mpfr_ptr y) const;

private:
    template <class T>
    std::vector<T> axis(const std::string& centre, std::uint64_t count, bool columns, bool offsets) const;
    std::int64_t k(std::uint64_t index, bool columns) const;

    SampleLattice l_;
    std::uint64_t columns_ = 0;
    std::uint64_t rows_ = 0;
    long centreExponent_ = 0;
    long unitExponent_ = 0;
    double spacing_ = 0;
    double largest_ = 1;
};
