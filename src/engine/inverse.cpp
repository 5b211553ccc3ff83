#include "engine/inverse.h"

#include <cmath>

#include "engine/numeric.h"

namespace calcframe {
namespace {

int Reject(double* output, int status) {
    output[0] = kInvalid;
    output[1] = kInvalid;
    return status;
}

}  // namespace

int PointFromDominant(const SpectralLocus& locus, const HueAngleTable& angles, const DominantResult& record,
                      const YxyTriple& white, std::int32_t observer, double* output) {
    const int last = LastLocusIndex(observer);
    const double lambda = record.wavelength;
    const int k = static_cast<int>(lambda) - kFirstWavelength;
    const double f = record.purity / 100.0;
    const bool complementary = record.sign < 0.0;

    // The 701-nm end of the 10 degree table has no following entry to interpolate towards.
    const bool atEnd = k == kLocusSize - 1;
    if (atEnd && !complementary) {
        output[0] = white.x + f * (locus[k].x - white.x);
        output[1] = white.y + f * (locus[k].y - white.y);
        return 1;
    }
    const double theta =
        atEnd ? angles[k] : (lambda - (k + kFirstWavelength)) * (angles[k + 1] - angles[k]) + angles[k];

    const int lo = complementary ? 0 : k;
    const int hi = complementary ? kPurpleEnd : k + 1;
    const LocusPoint& l = locus[lo];
    const LocusPoint& h = locus[hi];
    const double ex = l.x - h.x;
    const double ey = l.y - h.y;

    // Cross the line through the white at direction theta with the segment's line, scaled by the purity.
    const double t = std::tan((theta * kPi) / 180.0);
    const double o = ey - t * ex;
    const double d1 = (h.x - white.x) * ey - (h.y - white.y) * ex;
    const double r = d1 * f / o;
    const double q = r * t;
    if (o != 0.0) {
        output[0] = white.x + r;
        output[1] = white.y + q;
    } else {
        output[0] = (l.x - white.x) * f + white.x;
        output[1] = (l.y - white.y) * f + white.y;
    }
    if (!complementary) return 1;

    // A complementary point must lie strictly inside the purple sector.
    if (r == 0.0 && q == 0.0) return Reject(output, -1);
    double u = std::atan2(q, r) * kDegreesPerRadian;
    if (u < 0.0) u += 360.0;
    if (u <= angles[0]) return Reject(output, -1);
    if (u - 360.0 >= angles[last]) return Reject(output, -1);
    return 1;
}

int CheckedPointFromDominant(const DominantResult& record, double* output, std::int32_t observer) {
    const YxyTriple& white = kEqualEnergyWhite;
    // Written so that NaN is rejected too, before any table index is formed.
    if (!(record.wavelength >= 360.0 && record.wavelength <= MaxWavelength(observer))) return Reject(output, -1);
    if (!(record.purity >= 0.0 && record.purity <= 120.0)) return Reject(output, -1);
    if (record.purity == 0.0) {
        output[0] = white.x;
        output[1] = white.y;
        return 1;
    }
    const SpectralLocus& locus = LocusFor(observer);
    HueAngleTable angles;
    if (BuildHueAngles(locus, white, angles) == 0) return Reject(output, 0);
    return PointFromDominant(locus, angles, record, white, observer, output);
}

}  // namespace calcframe
