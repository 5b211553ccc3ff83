// The inverse calculation's steps that the table path and the fast path share: they differ only in
// where the hue angles come from and how a complementary point is tested against the purple sector.
#pragma once

#include <cmath>

#include "calcframe/calcframe.h"
#include "engine/numeric.h"
#include "locus/observer.h"

namespace calcframe {

inline int RejectPoint(double* output, int status) {
    output[0] = kInvalid;
    output[1] = kInvalid;
    return status;
}

// Rejects a record outside the tables (NaN too, before any table index is formed) and answers purity 0
// with the white itself. False when the point is still to be computed.
inline bool SettledPoint(const DominantResult& record, const YxyTriple& white, const Observer& observer, double* output,
                         int& status) {
    if (!(record.wavelength >= 360.0 && record.wavelength <= observer.lastNm) ||
        !(record.purity >= 0.0 && record.purity <= 120.0)) {
        status = RejectPoint(output, -1);
        return true;
    }
    if (record.purity == 0.0) {
        output[0] = white.x;
        output[1] = white.y;
        status = 1;
        return true;
    }
    return false;
}

// record = (wavelength >= 360, purity in (0, 120], sign +-1), output = (x, y). angle(i) is entry i of
// the hue-angle table; insidePurple(r, q, u) whether the point at (r, q) from the white, at angle u,
// lies strictly inside the purple sector.
template <class Angle, class InsidePurple>
int PointAlong(const SpectralLocus& locus, const YxyTriple& white, const DominantResult& record, const Angle& angle,
               const InsidePurple& insidePurple, double* output) {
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
    const double ak = angle(k);
    const double theta = atEnd ? ak : (lambda - (k + kFirstWavelength)) * (angle(k + 1) - ak) + ak;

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
    if (r == 0.0 && q == 0.0) return RejectPoint(output, -1);
    double u = std::atan2(q, r) * kDegreesPerRadian;
    if (u < 0.0) u += 360.0;
    return insidePurple(r, q, u) ? 1 : RejectPoint(output, -1);
}

}  // namespace calcframe
