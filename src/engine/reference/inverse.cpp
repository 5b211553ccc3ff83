/*
 * Turns a wavelength, purity and sign back into a chromaticity, using a complete hue-angle table
 * for both the direction and the purple sector's bounds.
 */
#include "engine/reference/inverse.h"

#include "engine/inverse_steps.h"

namespace calcframe {

int PointFromDominant(const Observer& observer, const HueAngleTable& angles, const DominantResult& record,
                      const YxyTriple& white, double* output) {
    const int last = observer.lastIndex;
    // u drops a full turn to meet angles[last]: with angles[0] = 240 and angles[last] = -20, only
    // 240 < u < 340 passes.
    return PointAlong(
        observer.locus, white, record, [&](int i) { return angles[i]; },
        [&](double, double, double u) { return u > angles[0] && !(u - 360.0 >= angles[last]); }, output);
}

int CheckedPointFromDominant(const DominantResult& record, double* output, const Observer& observer) {
    const YxyTriple& white = kEqualEnergyWhite;
    int status = 0;
    if (SettledPoint(record, white, observer, output, status)) return status;
    HueAngleTable angles;
    // A failed build leaves later entries unwritten, so the table must not be read.
    if (BuildHueAngles(observer.locus, white, angles) == 0) return RejectPoint(output, 0);
    return PointFromDominant(observer, angles, record, white, output);
}

}  // namespace calcframe
