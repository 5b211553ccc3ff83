// The Planckian locus in CIE 1931 x, y (docs/conformance.md): Planck's law with c2 = 1.4388e-2 m K,
// summed with the CIE 1931 2 degree colour-matching functions at 1 nm over 360-830 nm.
#pragma once

#include "locus/chromaticity.h"

namespace calcframe::colour {

inline constexpr double kPlanckC2 = 1.4388e-2;  // m K, the second radiation constant as CIE 015 takes it

// The chromaticity of a Planckian radiator at `kelvin` (finite and positive).
Xy PlanckianXy(double kelvin);

}  // namespace calcframe::colour
