/*
 * Converts chromaticities between x, y and the uniform scales.
 */
#include "colour/ucs.h"

namespace calcframe::colour {

Xy UvPrimeOf(Xy xy) {
    // At x = y = 1/3, d = 19/3, giving u' = 4/19, v' = 9/19.
    const double d = (-2.0 * xy.x + 12.0 * xy.y) + 3.0;
    return {4.0 * xy.x / d, 9.0 * xy.y / d};
}

Xy XyOfUvPrime(Xy uv) {
    const double e = (6.0 * uv.x - 16.0 * uv.y) + 12.0;
    return {9.0 * uv.x / e, 4.0 * uv.y / e};
}

Xy Uv1960Of(Xy xy) {
    const double d = (-2.0 * xy.x + 12.0 * xy.y) + 3.0;
    return {4.0 * xy.x / d, 6.0 * xy.y / d};
}

}  // namespace calcframe::colour
