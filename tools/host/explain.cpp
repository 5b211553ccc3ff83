/*
 * Puts an outcome into words. A failure gets one reason, the first test that fits, so the order of
 * the tests matters; a success gets its warnings joined by "; ", or an empty string. Explain
 * relies on the caller for the white's placement but locates the sample itself, while
 * DifferenceWarning compares only the signs of two successes.
 */
#include "explain.h"

#include <cfloat>
#include <cmath>

namespace calcframe_host {

std::string ResultExplainer::Explain(const Conditions& conditions, Placement whitePlace, double x, double y,
                                     const AbsoluteOutcome& outcome) const {
    const Xy white = WhiteChromaticity(conditions);
    if (outcome.status != kStatusSuccess) {
        if (outcome.result.purity == 0.0 && outcome.result.sign == 1.0) return "sample at the white point";
        // Written as a negated "within" test so that NaN, which fails every comparison, is caught
        // too.
        if (!(std::fabs(x) <= 5.0 && std::fabs(y) <= 5.0)) return "sample outside the accepted range -5 to 5";
        const XyzTriple& w = conditions.white;
        // With whiteSelect 0 the plug-in uses its own white, so the X, Y, Z given here are not
        // judged.
        if (conditions.whiteSelect != 0 &&
            (!((w.X + w.Y) + w.Z >= DBL_EPSILON) || !std::isfinite(white.x) || !std::isfinite(white.y))) {
            return "white point not usable (X + Y + Z not positive, or not finite)";
        }
        if (whitePlace == Placement::OnBoundary) return "white point on the spectral locus";
        if (whitePlace == Placement::Outside) return "white point outside the spectral locus: no locus direction "
                                                     "brackets the sample";
        return "white point on the line through the locus points that bracket the sample";
    }
    std::string warnings;
    auto add = [&](const char* text) { warnings += (warnings.empty() ? "" : "; ") + std::string(text); };
    if (whitePlace == Placement::Outside) add("white point outside the spectral locus");
    const double nm = std::fabs(outcome.result.wavelength);
    if (!(nm >= 360.0 && nm <= 701.0)) add("wavelength outside the locus's 360 to 701 nm");
    // The slack keeps rounding at the boundary, such as 100.0000000001 %, from counting as beyond
    // it.
    const bool beyond = outcome.result.purity > 100.0 + 1e-9;
    if (beyond || Outline(conditions.observerDegrees).Locate({x, y}) == Placement::Outside) {
        add(beyond ? "sample outside the spectral locus (purity above 100 %)" : "sample outside the spectral locus");
    }
    return warnings;
}

std::string DifferenceWarning(const AbsoluteOutcome& reference, const AbsoluteOutcome& sample) {
    if (reference.status != kStatusSuccess || sample.status != kStatusSuccess) return "";
    if ((reference.result.sign < 0) == (sample.result.sign < 0)) return "";
    return "one result is a dominant and the other a complementary wavelength: their difference compares two "
           "different kinds of result";
}

}  // namespace calcframe_host
