// The CIE uniform chromaticity scales (CIE 015): u', v' of 1976 and u, v of 1960, from and to x, y,
// in the evaluation order written here (docs/conformance.md).
#pragma once

#include "locus/chromaticity.h"

namespace calcframe::colour {

// (u', v') = (4x / d, 9y / d), d = (-2x + 12y) + 3.
Xy UvPrimeOf(Xy xy);

// (x, y) = (9u' / e, 4v' / e), e = (6u' - 16v') + 12.
Xy XyOfUvPrime(Xy uv);

// CIE 1960 (u, v) = (u', 2v' / 3): 4x / d and 6y / d.
Xy Uv1960Of(Xy xy);

}  // namespace calcframe::colour
