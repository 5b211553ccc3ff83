#include "colour/cct.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "colour/planckian.h"
#include "colour/ucs.h"

namespace calcframe::colour {
namespace {

double Squared(Xy a, Xy b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

Xy PlanckianUv(double mired) { return Uv1960Of(PlanckianXy(1e6 / mired)); }

// The locus at every 0.25 mired from 1000 K (1000 mired) to 100 000 K (10 mired), in u, v: where to
// start the search.
const std::vector<Xy>& Table() {
    static const std::vector<Xy> table = [] {
        std::vector<Xy> t;
        const std::vector<Xy>& locus = PlanckianQuarterMireds();
        std::transform(locus.begin(), locus.end(), std::back_inserter(t), Uv1960Of);  // PlanckianUv(q * 0.25)
        return t;
    }();
    return table;
}

}  // namespace

Cct CctOf(Xy xy) {
    Cct c;
    if (!std::isfinite(xy.x) || !std::isfinite(xy.y)) {
        c.reason = "no chromaticity";
        return c;
    }
    const Xy uv = Uv1960Of(xy);
    const std::vector<Xy>& table = Table();
    size_t best = 0;
    for (size_t k = 1; k < table.size(); ++k) {
        if (Squared(table[k], uv) < Squared(table[best], uv)) best = k;
    }
    // Where the sample's offset from the locus is square to it: (P(m) - s) . P'(m) changes sign there,
    // P' by a central difference of 1e-4 mired. Bisected within a table step either side, to 0.0001 K.
    const auto g = [&](double m) {
        const Xy p = PlanckianUv(m), before = PlanckianUv(m - 1e-4), after = PlanckianUv(m + 1e-4);
        return (p.x - uv.x) * (after.x - before.x) + (p.y - uv.y) * (after.y - before.y);
    };
    double lo = std::max(10.0, 10.0 + 0.25 * (static_cast<double>(best) - 1.0));
    double hi = std::min(1000.0, 10.0 + 0.25 * (static_cast<double>(best) + 1.0));
    double glo = g(lo);
    if ((glo < 0.0) == (g(hi) < 0.0)) {  // no turn inside: the nearest point is a bracket end
        lo = hi = Squared(PlanckianUv(lo), uv) <= Squared(PlanckianUv(hi), uv) ? lo : hi;
    }
    while (1e6 / lo - 1e6 / hi > 1e-4) {
        const double mid = (lo + hi) / 2.0;
        const double gm = g(mid);
        if ((gm < 0.0) == (glo < 0.0)) {
            lo = mid;
            glo = gm;
        } else {
            hi = mid;
        }
    }
    const double mired = (lo + hi) / 2.0;
    const Xy p = PlanckianUv(mired);
    // The tangent towards lower temperatures (u grows): the sample above it has a positive Duv.
    const Xy q = PlanckianUv(mired + 0.01);
    const double cross = (q.x - p.x) * (uv.y - p.y) - (q.y - p.y) * (uv.x - p.x);
    c.kelvin = 1e6 / mired;
    c.duv = std::copysign(std::sqrt(Squared(p, uv)), cross);
    if (std::fabs(c.duv) > kCctMostDuv) {
        c.reason = "more than 0.05 from the Planckian locus in u, v: no correlated colour temperature";
    } else if (mired <= 10.0 + 1e-9 || mired >= 1000.0 - 1e-9) {
        c.reason = "the nearest Planckian point lies beyond 1000 K to 100000 K: no correlated colour temperature";
    } else {
        c.ok = true;
        return c;
    }
    c.kelvin = c.duv = NAN;
    return c;
}

}  // namespace calcframe::colour
