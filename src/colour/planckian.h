// The Planckian locus in CIE 1931 x, y (docs/conformance.md): Planck's law with c2 = 1.4388e-2 m K,
// summed with the CIE 1931 2 degree colour-matching functions at 1 nm over 360-830 nm.
#pragma once

#include <vector>

#include "locus/chromaticity.h"

namespace calcframe::colour {

inline constexpr double kPlanckC2 = 1.4388e-2;  // m K, the second radiation constant as CIE 015 takes it

// The chromaticity of a Planckian radiator at `kelvin` (finite and positive).
Xy PlanckianXy(double kelvin);

// The locus at every quarter mired: entry q - 40 is PlanckianXy(1e6 / (q * 0.25)) for q = 40 (100 000 K)
// to 4000 (1000 K); computed once, on first use, for the regions and the CCT search alike.
const std::vector<Xy>& PlanckianQuarterMireds();

}  // namespace calcframe::colour
