// Directions of the locus points as seen from a white point, made monotone in wavelength.
#pragma once

#include "calcframe/calcframe.h"
#include "locus/observer.h"

namespace calcframe {

// Degrees; entry i belongs to the same wavelength as entry i of the locus it was built from.
using HueAngleTable = double[kLocusSize];

// Returns 1 when `angles` is complete, 0 when the white point coincides with a locus point.
// After a build the entries never increase with i and lie in (angles[0] - 360, angles[0]].
int BuildHueAngles(const SpectralLocus& locus, const YxyTriple& white, HueAngleTable& angles);

}  // namespace calcframe
