#include "engine/fast/fast_inverse.h"

#include "engine/inverse_steps.h"

namespace calcframe {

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
// by one.
int FastCheckedPointFromDominant(const DominantResult& record, double* output, const Observer& observer) {
    const YxyTriple& white = kEqualEnergyWhite;
    int status = 0;
    if (SettledPoint(record, white, observer, output, status)) return status;
    const SpectralLocus& locus = observer.locus;
    HueOrder order(locus, white);
    const MonotoneRange range = MonotoneRangeFor(observer, white);  // the equal-energy white is listed
    const int last = observer.lastIndex;
    auto angle = [&](int i) { return i == 0 ? order.First() : ClampedAngle(order, range, i); };
    auto insidePurple = [&](double r, double q, double u) {
        if (!order.AfterFirst({r, q}, u)) return false;
        // u - 360 >= the last entry: past the last direction, clockwise from 360 nm. Where the last entry
        // is its own angle (no clamp) that is a comparison of directions; else of values.
        if (range.up >= last) {
            const Direction v = {r, q};
            const Direction end = order.At(last);
            const int cw = order.Compare(v, order.Side(v), end, order.Side(end));
            if (cw != 0) return cw > 0;
        }
        return !(u - 360.0 >= angle(last));
    };
    return PointAlong(locus, white, record, angle, insidePurple, output);
}

}  // namespace calcframe
