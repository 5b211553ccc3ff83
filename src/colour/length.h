// The length of (dx, dy) by IEEE operations alone (a square root, products and a sum, scaled for huge
// values), so that every platform gives the same bits: std::hypot is the runtime's, and they differ.
#pragma once

#include <algorithm>
#include <cmath>

namespace calcframe::colour {

inline double Length(double dx, double dy) {
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    if (m < 1e150 || !std::isfinite(m)) return std::sqrt(dx * dx + dy * dy);
    const double u = dx / m, v = dy / m;
    return m * std::sqrt(u * u + v * v);
}

}  // namespace calcframe::colour
