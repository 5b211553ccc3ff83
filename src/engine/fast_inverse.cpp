#include "engine/fast_inverse.h"

#include <cmath>

#include "engine/inverse.h"
#include "engine/numeric.h"

namespace calcframe {
namespace {

int Reject(double* output, int status) {
    output[0] = kInvalid;
    output[1] = kInvalid;
    return status;
}

}  // namespace

double ClampedAngle(HueOrder& order, const MonotoneRange& range, int i) {
    if (i >= range.down && i <= range.up) return order.Raw(i);  // the clamps change nothing there
    int best = i > kAnchorIndex ? range.up : range.down;
    if (i > kAnchorIndex) {
        for (int j = best + 1; j <= i; ++j) {
            if (order.Less(j, best)) best = j;
        }
    } else {
        for (int j = best - 1; j >= i; --j) {
            if (order.Less(best, j)) best = j;
        }
    }
    return order.Raw(best);
}

// PointFromDominant (the table path, which stays the reference) with its table entries looked up one
// by one: the same expressions in the same order.
int FastCheckedPointFromDominant(const DominantResult& record, double* output, std::int32_t observer) {
    const YxyTriple& white = kEqualEnergyWhite;
    if (!(record.wavelength >= 360.0 && record.wavelength <= MaxWavelength(observer))) return Reject(output, -1);
    if (!(record.purity >= 0.0 && record.purity <= 120.0)) return Reject(output, -1);
    if (record.purity == 0.0) {
        output[0] = white.x;
        output[1] = white.y;
        return 1;
    }
    const SpectralLocus& locus = LocusFor(observer);
    HueOrder order(locus, white);
    const MonotoneRange range = MonotoneRangeFor(observer, white);  // the equal-energy white is listed
    auto angle = [&](int i) { return i == 0 ? order.First() : ClampedAngle(order, range, i); };

    const int last = LastLocusIndex(observer);
    const double lambda = record.wavelength;
    const int k = static_cast<int>(lambda) - kFirstWavelength;
    const double f = record.purity / 100.0;
    const bool complementary = record.sign < 0.0;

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

    if (r == 0.0 && q == 0.0) return Reject(output, -1);
    double u = std::atan2(q, r) * kDegreesPerRadian;
    if (u < 0.0) u += 360.0;
    if (!order.AfterFirst({r, q}, u)) return Reject(output, -1);
    // u - 360 >= the last entry: past the last direction, clockwise from 360 nm. Where the last entry is
    // its own angle (no clamp) that is a comparison of directions; else of values.
    if (range.up >= last) {
        const Direction v = {r, q};
        const Direction end = order.At(last);
        const int cw = order.Compare(v, order.Side(v), end, order.Side(end));
        if (cw != 0) return cw < 0 ? Reject(output, -1) : 1;
    }
    if (u - 360.0 >= angle(last)) return Reject(output, -1);
    return 1;
}

}  // namespace calcframe
