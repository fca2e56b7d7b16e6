// SPDX-License-Identifier: MIT
#include "ReferenceOrbit.h"

namespace {

// Appends z to out, then steps z to z^2 + c in place in zr and zi, so the point that fails the
// test is itself stored: at most maxIter + 1 points, e.g. three for maxIter 2.
void orbit(ReferenceOrbits& out, mpfr_ptr zr, mpfr_ptr zi, double cRe, double cIm, std::int32_t maxIter,
           mpfr_prec_t bits)
{
    BigFloat rr(bits), ii(bits), t(bits);
    for (std::int64_t n = 0;; ++n) {
        const double r = mpfr_get_d(zr, MPFR_RNDN), i = mpfr_get_d(zi, MPFR_RNDN);
        out.re.push_back(r);
        out.im.push_back(i);
        if (r * r + i * i > 4.0 || n >= maxIter)
            return;
        mpfr_sqr(rr.get(), zr, MPFR_RNDN);
        mpfr_sqr(ii.get(), zi, MPFR_RNDN);
        // zr*zi is taken before zr is overwritten two lines below, and the doubling by a power of
        // two is exact.
        mpfr_mul(t.get(), zr, zi, MPFR_RNDN);
        mpfr_sub(zr, rr.get(), ii.get(), MPFR_RNDN);
        mpfr_add_d(zr, zr, cRe, MPFR_RNDN);
        mpfr_mul_2ui(zi, t.get(), 1, MPFR_RNDN);
        mpfr_add_d(zi, zi, cIm, MPFR_RNDN);
    }
}

}  // namespace

ReferenceOrbits referenceOrbits(const ExactLattice& lattice, double cRe, double cIm, std::int32_t maxIter,
                                mpfr_prec_t bits)
{
    ReferenceOrbits out;
    BigFloat zr(bits), zi(bits);
    lattice.centre(zr.get(), zi.get());
    orbit(out, zr.get(), zi.get(), cRe, cIm, maxIter, bits);
    out.centreEnd = static_cast<std::uint32_t>(out.re.size());
    // The same variables restart at +0 for the critical orbit, which is appended after centreEnd.
    mpfr_set_zero(zr.get(), 1);
    mpfr_set_zero(zi.get(), 1);
    orbit(out, zr.get(), zi.get(), cRe, cIm, maxIter, bits);
    return out;
}
