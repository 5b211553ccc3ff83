// A chromaticity (x, y), and the one way every part of the project computes it from (X, Y, Z).
#pragma once

#include <cfloat>

#include "calcframe/calcframe.h"

namespace calcframe {

struct Xy {
    double x, y;
};

// x = X / S, y = Y / S with S = (X + Y) + Z, in that order: the plug-in's white point, and every
// tristimulus input the front ends turn into a chromaticity. Returns S, for the caller's test of it.
inline double ChromaticityOf(const XyzTriple& t, Xy& xy) {
    const double s = (t.X + t.Y) + t.Z;
    xy = {t.X / s, t.Y / s};
    return s;
}

// The plug-in's test of a white's sum: at least DBL_EPSILON and finite (so not zero, negative, NaN, or
// overflowed to infinity, which would give the white (0, 0)).
inline bool UsableWhiteSum(double s) { return s >= DBL_EPSILON && s <= DBL_MAX; }

// A sample's: positive and finite.
inline bool UsableSampleSum(double s) { return s > 0.0 && s <= DBL_MAX; }

}  // namespace calcframe
