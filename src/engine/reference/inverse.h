// Inverse calculation: chromaticity from a wavelength, a purity and a sign, for the equal-energy white.
#pragma once

#include "calcframe/calcframe.h"
#include "engine/reference/hue_angles.h"

namespace calcframe {

// The geometric core: record = (wavelength >= 360, purity in (0, 120], sign +-1), output = (x, y).
int PointFromDominant(const Observer& observer, const HueAngleTable& angles, const DominantResult& record,
                      const YxyTriple& white, double* output);

// Range tests, white point, locus and hue-angle table, then PointFromDominant. Returns 1, -1 or 0.
int CheckedPointFromDominant(const DominantResult& record, double* output, const Observer& observer);

}  // namespace calcframe
