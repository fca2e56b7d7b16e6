// SPDX-License-Identifier: MIT
#pragma once

#include "ExactLattice.h"

#include <complex>
#include <cstdint>
#include <vector>

// Exact escape counts of a small lattice (aa = 1) of a c with an attracting
// cycle: every sample iterated in MPFR at `bits` from its exact place, until
// |z|^2 > 4 or until it lies within 1e-6 of a point of the cycle, from where
// it is attracted for good (so it is bounded), or maxIter. A count is
// exact when doubling `bits` leaves it as it is.
inline std::vector<std::uint32_t> exactCounts(const SampleLattice& l, mpfr_prec_t bits)
{
    const std::complex<double> c(l.cRe, l.cIm);
    std::vector<std::complex<double>> cycle;
    std::complex<double> z = 0;
    for (int i = 0; i < 20000; ++i)
        z = z * z + c;
    const std::complex<double> start = z;
    do {
        cycle.push_back(z);
        z = z * z + c;
    } while (std::abs(z - start) > 1e-12 && cycle.size() < 64);

    BigFloat cx(bits), cy(bits), u(bits), x(bits), y(bits), xx(bits), yy(bits), t(bits);
    mpfr_set_str(cx.get(), l.centerX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(cy.get(), l.centerY.c_str(), 10, MPFR_RNDN);
    mpfr_set_ui(u.get(), 2, MPFR_RNDN);
    mpfr_div_d(u.get(), u.get(), l.zoom, MPFR_RNDN);
    mpfr_div_ui(u.get(), u.get(), std::min(l.width, l.height), MPFR_RNDN);
    std::vector<std::uint32_t> counts;
    for (std::int64_t j = 0; j < l.height; ++j) {
        for (std::int64_t i = 0; i < l.width; ++i) {
            mpfr_mul_si(x.get(), u.get(), static_cast<long>(2 * i + 1 - (std::int64_t{l.width} + 1)), MPFR_RNDN);
            mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
            mpfr_mul_si(y.get(), u.get(), static_cast<long>(std::int64_t{l.height} + 1 - (2 * j + 1)), MPFR_RNDN);
            mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
            std::uint32_t count = 0;
            for (std::int32_t n = 0; n < l.maxIter; ++n) {
                mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
                mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
                mpfr_mul(t.get(), x.get(), y.get(), MPFR_RNDN);
                mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
                mpfr_add_d(x.get(), x.get(), l.cRe, MPFR_RNDN);
                mpfr_mul_2ui(y.get(), t.get(), 1, MPFR_RNDN);
                mpfr_add_d(y.get(), y.get(), l.cIm, MPFR_RNDN);
                const std::complex<double> w(mpfr_get_d(x.get(), MPFR_RNDN), mpfr_get_d(y.get(), MPFR_RNDN));
                if (std::norm(w) > 4.0) {
                    count = static_cast<std::uint32_t>(n);
                    break;
                }
                bool attracted = false;
                for (const auto& p : cycle)
                    attracted = attracted || std::abs(w - p) < 1e-6;
                if (attracted)
                    break;
            }
            counts.push_back(count);
        }
    }
    return counts;
}
