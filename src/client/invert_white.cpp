#include "client/invert_white.h"

#include <algorithm>
#include <cmath>

#include "client/observer.h"
#include "locus/locus_selection.h"

namespace calcframe::client {
namespace {

constexpr int kMostSteps = 60;
constexpr double kClose = 1e-15;  // relative: the wavelength to a few units of its last place

// The dominant wavelength under the conditions' white of the point a + t (b - a); NaN when the plug-in
// gives no dominant wavelength there.
double WavelengthAt(const PluginExports& plugin, const Conditions& c, const LocusPoint& a, const LocusPoint& b,
                    double t) {
    const AbsoluteOutcome o = CallAbsolute(plugin, c, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    return o.status == kStatusSuccess && o.result.sign > 0 ? o.result.wavelength : std::nan("");
}

// The point of chord a-b (or its line, a little past its ends) whose dominant wavelength is `nm`:
// the secant method from the chord fraction, which the wavelength follows closely; false when the
// plug-in's wavelengths there do not lead to it.
bool SpectralPoint(const PluginExports& plugin, const Conditions& c, const LocusPoint& a, const LocusPoint& b,
                   double fraction, double nm, Xy& point) {
    double t0 = fraction, f0 = WavelengthAt(plugin, c, a, b, t0) - nm;
    double t1 = fraction + (f0 > 0 ? -1e-3 : 1e-3), f1 = WavelengthAt(plugin, c, a, b, t1) - nm;
    for (int step = 0; step < kMostSteps && std::fabs(f1) > kClose * nm; ++step) {
        if (std::isnan(f0) || std::isnan(f1)) return false;  // no dominant wavelength there
        if (f1 == f0) break;                                   // as close as the doubles go
        const double t2 = t1 - f1 * (t1 - t0) / (f1 - f0);
        if (!(std::fabs(t2 - fraction) < 2.0)) return false;  // running away from the chord
        t0 = t1, f0 = f1;
        t1 = t2, f1 = WavelengthAt(plugin, c, a, b, t1) - nm;
    }
    if (!(std::fabs(f1) <= 1e-9)) return false;
    point = {a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)};
    return true;
}

}  // namespace

InverseOutcome InvertUnder(const PluginExports& plugin, const Conditions& c, double wavelength, double purity) {
    const InverseOutcome invalid = {-1, {kInvalid, kInvalid}};
    const std::int32_t observer = ObserverCode(c.observerDegrees);
    if (c.whiteSelect == 0) {
        const double input[2] = {wavelength, purity};
        double output[2] = {kInvalid, kInvalid};
        const int status = plugin.invert(observer, 0, input, output);
        return {status, {output[0], output[1]}};
    }
    // CalcFrame_Invert's ranges: a wavelength below 0 is complementary; -0.0 is not, and fails.
    const bool complementary = wavelength < 0;
    const double nm = complementary ? -wavelength : wavelength;
    if (!(nm >= kFirstWavelength && nm <= MaxWavelength(observer)) || !(purity >= 0.0 && purity <= 120.0)) {
        return invalid;
    }
    const Xy w = WhiteChromaticity(c);
    if (purity == 0.0) return {kStatusSuccess, w};
    const SpectralLocus& locus = LocusFor(observer);
    const int k = std::min(static_cast<int>(nm) - kFirstWavelength, LastLocusIndex(observer) - 1);
    Xy s{};
    if (!SpectralPoint(plugin, c, locus[k], locus[k + 1], nm - (k + kFirstWavelength), nm, s)) return invalid;
    Xy target = s;
    if (complementary) {  // the ray from the white away from the spectral point, to the purple line
        const LocusPoint& a = locus[0];
        const LocusPoint& b = locus[kPurpleEnd];
        const double ex = a.x - b.x, ey = a.y - b.y;
        const double dx = w.x - s.x, dy = w.y - s.y;
        const double across = dx * ey - dy * ex;
        if (across == 0.0) return invalid;
        const double t = ((b.x - w.x) * ey - (b.y - w.y) * ex) / across;
        if (!(t > 0.0)) return invalid;  // the purple line lies behind: no complementary point
        target = {w.x + t * dx, w.y + t * dy};
    }
    const double f = purity / 100.0;
    const Xy point = {w.x + f * (target.x - w.x), w.y + f * (target.y - w.y)};
    if (complementary) {  // accepted only where the plug-in itself finds the complementary wavelength
        const AbsoluteOutcome o = CallAbsolute(plugin, c, point.x, point.y);
        if (o.status != kStatusSuccess || !(o.result.sign < 0)) return invalid;
    }
    return {kStatusSuccess, point};
}

}  // namespace calcframe::client
