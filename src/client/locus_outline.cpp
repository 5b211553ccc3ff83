/*
 * Builds a polygon from the plug-in's inverse results and classifies points against it. One pass
 * over the edges gathers both an even-odd crossing count and the distance to the nearest edge, and
 * closeness to an edge overrides the count.
 */
#include "client/locus_outline.h"

#include <algorithm>
#include <cmath>

#include "client/observer.h"

namespace calcframe::client {

LocusOutline::LocusOutline(const PluginExports& plugin, int observerDegrees) {
    const int lastNm = static_cast<int>(LastWavelength(observerDegrees));
    for (int nm = 360; nm <= lastNm; ++nm) {
        const double input[2] = {static_cast<double>(nm), 100.0};
        double point[2];
        // A wavelength the plug-in refuses adds no vertex; its neighbours are then joined
        // directly.
        if (plugin.invert(ObserverCode(observerDegrees), 0, input, point) == kStatusSuccess) {
            points_.push_back({point[0], point[1]});
        }
    }
}

Placement LocusOutline::Locate(Xy p) const {
    if (points_.size() < 3 || !std::isfinite(p.x) || !std::isfinite(p.y)) return Placement::Outside;
    bool inside = false;
    double nearest = INFINITY;
    for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {  // edge j -> i; the last closes it
        const Xy a = points_[j], b = points_[i];
        // A vertex level with p counts once: for p.y 0.5, edge 0.4 to 0.5 does not cross but 0.5
        // to 0.6 does. Level edges fail the first test, which avoids dividing by zero. This must
        // precede the skip below, since distant edges still cross.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        // Only an edge whose box comes within 2e-9 of p can lie within 1e-9 of it: the others need no distance.
        constexpr double kReach = 2e-9;
        if (p.x < std::min(a.x, b.x) - kReach || p.x > std::max(a.x, b.x) + kReach ||
            p.y < std::min(a.y, b.y) - kReach || p.y > std::max(a.y, b.y) + kReach) {
            continue;
        }
        const double ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
        const double t = length2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / length2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
    }
    if (nearest <= 1e-9) return Placement::OnBoundary;
    return inside ? Placement::Inside : Placement::Outside;
}

}  // namespace calcframe::client
