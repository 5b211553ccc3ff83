// The two calculations as the exports run them. The one place that knows both paths: the fast path
// answers what it can vouch for, the reference path the rest.
#pragma once

#include <cstdint>

#include "calcframe/calcframe.h"
#include "locus/observer.h"

namespace calcframe {

// Kind test and choice of white point, then the forward calculation. Returns 1 with (wavelength >= 0,
// purity, sign) in result, or 0 with a failure triple; the sign is not yet applied to slot 0.
int DominantFromColorData(const Observer& observer, std::int32_t whiteSelect, const ColorData* data,
                          const XyzTriple* whiteXyz, DominantResult& result);

// The inverse of a signed wavelength (negative: complementary) and a purity, for the equal-energy
// white: 1, -1 or 0, with (x, y) or two kInvalid in output.
int PointFromSignedWavelength(const Observer& observer, double signedWavelength, double purity, double* output);

}  // namespace calcframe
