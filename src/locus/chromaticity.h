// A chromaticity (x, y), and the one way every part of the project computes it from (X, Y, Z).
#pragma once

#include <cfloat>

#include "calcframe/calcframe.h"

namespace calcframe {

struct Xy {
    double x, y;
};

// x = X / S, y = Y / S with S = (X + Y) + Z, in that order: the plug-in's white point, and every
// tristimulus input the front ends turn into a chromaticity. False when S is below DBL_EPSILON (zero,
// negative or NaN), where the ratios, still written, are no chromaticity.
inline bool ChromaticityOf(const XyzTriple& t, Xy& xy) {
    const double s = (t.X + t.Y) + t.Z;
    xy = {t.X / s, t.Y / s};
    return s >= DBL_EPSILON;
}

}  // namespace calcframe
