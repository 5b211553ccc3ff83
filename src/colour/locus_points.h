// Where a result meets the spectral locus: the points a colour scientist draws and colorimetric purity
// needs, from a result the plug-in computed (no calculation of its own but the line crossings).
#pragma once

#include "calcframe/calcframe.h"
#include "locus/chromaticity.h"
#include "locus/observers.h"

namespace calcframe::colour {

struct LocusPoints {
    Xy locus;  // on the locus chord of the wavelength; NaN without a result
    Xy purple;  // on the purple line, for a complementary result; NaN otherwise
    double colorimetricPurity;  // %, CIE 015; NaN without a result
};

// For a result (status 1) of CalcFrame_Absolute for `sample` under `white` (the white's chromaticity as
// the plug-in computes it) and the observer: `locus` is where the line from the white through the
// sample (for a complementary result, its opposite direction) crosses the line through the two locus
// points that bracket the wavelength; for a complementary result `purple` is where the ray through
// the sample crosses the purple line. Colorimetric purity: p_c = p_e * y_d / y, with y_d the y of the
// locus point for a dominant wavelength and of the purple-line point for a complementary one. Any
// other status gives NaN throughout.
LocusPoints LocusPointsOf(const Observer& observer, Xy white, Xy sample, int status, const DominantResult& result);

}  // namespace calcframe::colour
