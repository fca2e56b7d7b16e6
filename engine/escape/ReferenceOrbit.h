// SPDX-License-Identifier: MIT
#pragma once

#include "ExactLattice.h"

#include <cstdint>
#include <vector>

// Orbits that deep samples follow as offsets, computed in MPFR and rounded
// to double: first the orbit of the lattice's centre, then that of 0 (the
// critical point, which every orbit that comes close to 0 shadows). Each
// runs to its first point with |Z|^2 > 4 or to maxIter + 1 points.
struct ReferenceOrbits {
    std::vector<double> re;
    std::vector<double> im;
    std::uint32_t centreEnd = 0;  // [0, centreEnd): the centre's orbit
    // [centreEnd, re.size()): the critical orbit, starting at 0 exactly.
};

ReferenceOrbits referenceOrbits(const ExactLattice& lattice, double cRe, double cIm, std::int32_t maxIter,
                                mpfr_prec_t bits);
