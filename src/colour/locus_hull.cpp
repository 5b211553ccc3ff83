/*
 * Builds the convex hull of an observer's locus once, hands a copy of its corners to a
 * LocusOutline that does the locating, and keeps one hull per observer in a table looked up by the
 * observer's index.
 */
#include "colour/locus_hull.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "colour/observer.h"

namespace calcframe::colour {
namespace {

// Positive when o, a, b turn left, zero when they lie on one line; the chains drop both right
// turns and straight runs.
double Cross(Xy o, Xy a, Xy b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

LocusHull::LocusHull(const Observer& observer) : corners_(CornersOf(observer)), polygon_(corners_) {}

// Andrew's monotone chain: the points sorted by x then y, the lower and upper chains kept turning left.
std::vector<Xy> LocusHull::CornersOf(const Observer& observer) {
    const SpectralLocus& locus = observer.locus;
    std::vector<Xy> p(kLocusSize);
    std::transform(std::begin(locus), std::end(locus), p.begin(), [](const LocusPoint& q) { return Xy{q.x, q.y}; });
    std::sort(p.begin(), p.end(), [](Xy a, Xy b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](Xy a, Xy b) { return a.x == b.x && a.y == b.y; }), p.end());
    std::vector<Xy> h(2 * p.size());
    size_t k = 0;
    for (const Xy& q : p) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], q) <= 0.0) --k;
        h[k++] = q;
    }
    // The upper chain walks back from the second-last point; lower = k + 1 stops its pops from
    // eating into the finished lower chain.
    for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(h[k - 2], h[k - 1], p[i]) <= 0.0) --k;
        h[k++] = p[i];
    }
    // The walk back ends on the starting point, so that repeated corner is dropped.
    h.resize(k - 1);
    return h;
}

bool LocusHull::Outside(Xy p) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
    return polygon_.Locate(p) == Placement::Outside;  // within 1e-9 of the hull is on it: inside
}

const LocusHull& HullFor(const Observer& observer) {
    static const std::vector<LocusHull> hulls(std::begin(kObservers), std::end(kObservers));
    return hulls[observer.index];
}

}  // namespace calcframe::colour
