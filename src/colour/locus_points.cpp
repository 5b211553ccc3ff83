#include "colour/locus_points.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "colour/observer.h"

namespace calcframe::colour {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the line white + s * d meets the line through a and b; NaN when they run parallel.
Xy Crossing(Xy white, Xy d, const LocusPoint& a, const LocusPoint& b) {
    const double ex = a.x - b.x, ey = a.y - b.y;
    const double along = (b.x - white.x) * ey - (b.y - white.y) * ex;  // s * (d x e) = (b - w) x e
    const double across = d.x * ey - d.y * ex;
    if (across == 0.0) return {kNaN, kNaN};
    const double s = along / across;
    return {white.x + s * d.x, white.y + s * d.y};
}

}  // namespace

LocusPoints LocusPointsOf(const Observer& observer, Xy white, Xy sample, int status, const DominantResult& result) {
    LocusPoints p = {{kNaN, kNaN}, {kNaN, kNaN}, kNaN};
    if (status != kStatusSuccess || !std::isfinite(result.wavelength)) return p;
    const SpectralLocus& locus = observer.locus;
    const int last = observer.lastIndex;
    // The chord of the wavelength: the bracket the search found (past the last wavelength, the last
    // chord extended).
    const double nm = std::fabs(result.wavelength);
    // Clamped as a double: a white outside the locus can give any wavelength (1e10 nm), beyond int.
    const int k = static_cast<int>(std::clamp(std::floor(nm) - kFirstWavelength, 0.0, static_cast<double>(last - 1)));
    const Xy d = {sample.x - white.x, sample.y - white.y};
    p.locus = Crossing(white, d, locus[k], locus[k + 1]);
    double yd = p.locus.y;
    if (result.sign < 0) {
        p.purple = Crossing(white, d, locus[0], locus[kPurpleEnd]);
        yd = p.purple.y;
    }
    p.colorimetricPurity = result.purity * yd / sample.y;
    return p;
}

}  // namespace calcframe::colour
