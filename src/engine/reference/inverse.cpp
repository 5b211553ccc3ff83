#include "engine/reference/inverse.h"

#include "engine/inverse_steps.h"

namespace calcframe {

int PointFromDominant(const SpectralLocus& locus, const HueAngleTable& angles, const DominantResult& record,
                      const YxyTriple& white, std::int32_t observer, double* output) {
    const int last = LastLocusIndex(observer);
    return PointAlong(
        locus, white, record, [&](int i) { return angles[i]; },
        [&](double, double, double u) { return u > angles[0] && !(u - 360.0 >= angles[last]); }, output);
}

int CheckedPointFromDominant(const DominantResult& record, double* output, std::int32_t observer) {
    const YxyTriple& white = kEqualEnergyWhite;
    int status = 0;
    if (SettledPoint(record, white, observer, output, status)) return status;
    const SpectralLocus& locus = LocusFor(observer);
    HueAngleTable angles;
    if (BuildHueAngles(locus, white, angles) == 0) return RejectPoint(output, 0);
    return PointFromDominant(locus, angles, record, white, observer, output);
}

}  // namespace calcframe
