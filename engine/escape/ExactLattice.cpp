// SPDX-License-Identifier: MIT
#include "ExactLattice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <type_traits>

namespace {

// u = 2 / (zoom * min(W, H) * aa) at `bits`.
void setUnit(mpfr_ptr u, const SampleLattice& l)
{
    mpfr_set_ui(u, 2, MPFR_RNDN);
    mpfr_div_d(u, u, l.zoom, MPFR_RNDN);
    mpfr_div_ui(u, u, std::min(l.width, l.height), MPFR_RNDN);
    mpfr_div_ui(u, u, l.aa, MPFR_RNDN);
}

// A decimal number as C's strtod spells one, nothing before or after it.
bool decimal(mpfr_ptr v, const std::string& text)
{
    // Rejects a leading space or '+', which MPFR's parser would accept but strtod-style spelling
    // here does not; the character filter also turns away words such as "inf" or "nan" and
    // hexadecimal forms before MPFR sees them.
    if (text.empty() || text.front() == ' ' || text.front() == '+')
        return false;
    for (const char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.' && ch != 'e' && ch != 'E' &&
            ch != '+')
            return false;
    // mpfr_set_str returns 0 only when the whole string was read as one number, and mpfr_number_p
    // then rejects NaN and infinities.
    return mpfr_set_str(v, text.c_str(), 10, MPFR_RNDN) == 0 && mpfr_number_p(v);
}

}  // namespace

bool ExactLattice::open(const SampleLattice& lattice, std::string& error)
{
    l_ = lattice;
    // Written as !(zoom > 0) so that a NaN zoom fails too.
    if (l_.width == 0 || l_.height == 0 || l_.aa == 0 || !(l_.zoom > 0) || !std::isfinite(l_.zoom)) {
        error = "the view has no samples";
        return false;
    }
    // Widened to 64 bits before multiplying, since width times aa can pass 2^32.
    columns_ = std::uint64_t{l_.width} * l_.aa;
    rows_ = std::uint64_t{l_.height} * l_.aa;
    BigFloat probe(64), u(64);
    long exponent = 0;
    double centre[2] = {0, 0};
    int axis = 0;
    for (const std::string* text : {&l_.centerX, &l_.centerY}) {
        if (!decimal(probe.get(), *text)) {
            error = "bad centre '" + *text + "': expected a decimal number such as -0.75 or 1.25e-3";
            return false;
        }
        // MPFR gives zero no meaningful exponent, so it is skipped; as exponent starts at 0, a
        // centre below 1 in magnitude leaves it at 0 (0.75 = 0.75 * 2^0 gives 0, 3 gives 2).
        if (!mpfr_zero_p(probe.get()))
            exponent = std::max(exponent, static_cast<long>(mpfr_get_exp(probe.get())));
        centre[axis++] = std::fabs(mpfr_get_d(probe.get(), MPFR_RNDN));
    }
    // 2^1100 is past any double: a centre out there has no Julia set to show
    // and would only ask for thousands of bits.
    if (exponent > 1100) {
        error = "the centre lies too far out; its coordinates must be below 1e300";
        return false;
    }
    centreExponent_ = exponent;
    setUnit(u.get(), l_);
    unitExponent_ = mpfr_get_exp(u.get());
    // The spacing of neighbouring samples is 2u: at zoom 1 with a 1 x 1 image and aa 1, u = 2 and
    // the spacing is 4, the s of EscapeSampler.h.
    spacing_ = 2 * mpfr_get_d(u.get(), MPFR_RNDN);
    // The lattice reaches aa (W + 1) units of u from the centre.
    largest_ = std::max({1.0, centre[0] + spacing_ / 2 * static_cast<double>(columns_ + l_.aa),
                         centre[1] + spacing_ / 2 * static_cast<double>(rows_ + l_.aa)});
    return true;
}

mpfr_prec_t ExactLattice::bitsBelowSpacing(long below) const
{
    // The lattice's largest value: the centre, or fewer than 2^40 units out
    // (aa (W + 1) is below 2^20).
    const long top = std::max({centreExponent_, unitExponent_ + 40, 1L});
    // Example: centre -0.75 (exponent 0), zoom 1e10, min(W, H) 1080, aa 1 gives u about 1.85e-13,
    // exponent -42; top = max(0, -2, 1) = 1, so 1 + 42 + 66 = 109 bits for a `below` of 66.
    return static_cast<mpfr_prec_t>(std::max(top - unitExponent_ + below, 64L));
}

std::int64_t ExactLattice::k(std::uint64_t index, bool columns) const
{
    const std::int64_t i = static_cast<std::int64_t>(index);
    const std::int64_t aa = l_.aa;
    // Example with W = 2, aa = 1: columns 0 and 1 get kx = -2 and 0, matching cx - W*s/2 + i*s
    // with s = 2u; rows count downward from the top.
    return columns ? 2 * i + 1 - aa * (std::int64_t{l_.width} + 1) : aa * (std::int64_t{l_.height} + 1) - (2 * i + 1);
}

template <class T>
std::vector<T> ExactLattice::axis(const std::string& centre, std::uint64_t count, bool columns, bool offsets) const
{
    // With 100 bits to spare, the MPFR multiply and add round far below the last rounding to T.
    const mpfr_prec_t bits = bitsBelowSpacing(100);
    BigFloat c(bits), u(bits), v(bits);
    // Parses the same string open accepted.
    mpfr_set_str(c.get(), centre.c_str(), 10, MPFR_RNDN);
    // In offset mode the centre is +0, so each value is k * u alone, kept in double however deep
    // the view.
    if (offsets)
        mpfr_set_zero(c.get(), 1);
    setUnit(u.get(), l_);
    std::vector<T> out(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        mpfr_mul_si(v.get(), u.get(), static_cast<long>(k(i, columns)), MPFR_RNDN);
        mpfr_add(v.get(), v.get(), c.get(), MPFR_RNDN);
        if constexpr (std::is_same_v<T, float>)
            out[i] = mpfr_get_flt(v.get(), MPFR_RNDN);
        else
            out[i] = mpfr_get_d(v.get(), MPFR_RNDN);
    }
    return out;
}

// The unused argument only picks float or double by overload.
std::vector<float> ExactLattice::xs(float) const { return axis<float>(l_.centerX, columns_, true, false); }
std::vector<float> ExactLattice::ys(float) const { return axis<float>(l_.centerY, rows_, false, false); }
std::vector<double> ExactLattice::xs(double) const { return axis<double>(l_.centerX, columns_, true, false); }
std::vector<double> ExactLattice::ys(double) const { return axis<double>(l_.centerY, rows_, false, false); }
std::vector<double> ExactLattice::xOffsets() const { return axis<double>(l_.centerX, columns_, true, true); }
std::vector<double> ExactLattice::yOffsets() const { return axis<double>(l_.centerY, rows_, false, true); }

void ExactLattice::centre(mpfr_ptr x, mpfr_ptr y) const
{
    // Each coordinate is rounded to the precision x or y was initialised with.
    mpfr_set_str(x, l_.centerX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(y, l_.centerY.c_str(), 10, MPFR_RNDN);
}
