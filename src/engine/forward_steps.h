// The forward calculation's steps that the table path and the fast path share: they differ only in
// how the sample's direction is bracketed between locus directions.
#pragma once

#include <cmath>

#include "calcframe/calcframe.h"
#include "engine/numeric.h"
#include "locus/observer.h"

namespace calcframe {

inline int FailDominant(DominantResult& result) {
    result = {kInvalid, kInvalid, kInvalid};
    return 0;
}

// Sample within -5 to 5 (written so that NaN fails too; +-5 itself is accepted) and a finite white.
inline bool UsableInputs(const YxyTriple& sample, const YxyTriple& white) {
    return sample.x <= 5.0 && sample.x >= -5.0 && sample.y <= 5.0 && sample.y >= -5.0 && std::isfinite(white.x) &&
           std::isfinite(white.y);
}

// Purity: how far along the ray from the white the sample (dx, dy from it) lies, relative to the locus
// segment lo-hi that brackets it or, for a complementary wavelength (result.sign < 0), the purple line.
inline int PurityAlong(const SpectralLocus& locus, int lo, int hi, const YxyTriple& white, double dx, double dy,
                       DominantResult& result) {
    if (result.sign < 0.0) {
        lo = 0;
        hi = kPurpleEnd;
    }
    const LocusPoint& l = locus[lo];
    const LocusPoint& h = locus[hi];
    const double ex = l.x - h.x;
    const double ey = l.y - h.y;
    const double d1 = (h.x - white.x) * ey - (h.y - white.y) * ex;
    const double d2 = dx * ey - dy * ex;
    if (std::fabs(d1 - d2) < kEpsilon) {
        result.purity = 100.0;  // the sample lies on the segment's line
    } else if (d1 == 0.0) {
        return FailDominant(result);  // the white lies on the segment's line
    } else {
        result.purity = d2 / d1 * 100.0;
    }
    return 1;
}

}  // namespace calcframe
