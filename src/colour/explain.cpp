/*
 * Translates results of the forward calculation, and samples given in other coordinates, into
 * reason codes and warning bits. Explain splits on the status: a failure gets just a reason, a
 * success just warnings and notes, and TextOf relies on this when it picks which text to give. The
 * two fault functions turn a sample into x, y or say why that cannot be done.
 */
#include "colour/explain.h"

#include <cmath>

#include "colour/locus_hull.h"
#include "colour/observer.h"
#include "colour/ucs.h"

namespace calcframe::colour {

// The cause of a failure is worked out again from the inputs, so whitePlace must belong to the
// white and observer in these conditions.
Explanation ResultExplainer::Explain(const client::Conditions& conditions, Placement whitePlace, double x, double y,
                                     const client::AbsoluteOutcome& outcome) const {
    Explanation e;
    if (outcome.status != kStatusSuccess) {
        Xy white{};
        // The sum is judged first because that call is also what fills in `white`; with
        // whiteSelect 0 the white in the conditions is not looked at.
        const bool whiteUsable =
            conditions.whiteSelect == 0 || (UsableWhiteSum(ChromaticityOf(conditions.white, white)) &&
                                            std::isfinite(white.x) && std::isfinite(white.y));
        // The first match wins, so the order matters: the range test can assume finite x and y,
        // and the bracket line is what remains once the other causes are ruled out.
        if (outcome.result.purity == 0.0 && outcome.result.sign == 1.0) e.reason = client::Reason::SampleAtWhite;
        else if (!std::isfinite(x)) e.reason = client::Reason::SampleXNotFinite;
        else if (!std::isfinite(y)) e.reason = client::Reason::SampleYNotFinite;
        else if (!(std::fabs(x) <= 5.0 && std::fabs(y) <= 5.0)) e.reason = client::Reason::SampleOutOfRange;
        else if (!whiteUsable) e.reason = client::Reason::WhiteUnusable;
        else if (whitePlace == Placement::OnBoundary) e.reason = client::Reason::WhiteOnLocus;
        else if (whitePlace == Placement::Outside) e.reason = client::Reason::WhiteOutside;
        else e.reason = client::Reason::WhiteOnBracketLine;
        return e;
    }
    if (whitePlace == Placement::Outside) e.warnings |= client::kWarningWhiteOutside;
    const double nm = std::fabs(outcome.result.wavelength);
    constexpr double kFirstNm = kFirstWavelength, kLastNm = kFirstWavelength + kLocusSize - 1;  // the tables' 360, 701
    // The sign only marks a complementary wavelength, so -560 is tested as 560; the negated test
    // also catches NaN.
    if (!(nm >= kFirstNm && nm <= kLastNm)) e.warnings |= client::kWarningWavelengthOutside;
    const LocusOutline& outline = Outline(*conditions.observer);
    const LocusHull& hull = HullFor(*conditions.observer);
    if (outcome.result.purity > 100.0 + 1e-9) {  // beyond the locus: outside its hull, or a real colour
        // A point can lie outside the tabulated polyline yet inside its convex hull, which earns a
        // note instead of a warning.
        if (hull.Outside({x, y})) {
            e.warnings |= client::kWarningPurityAbove100;
        } else if (outline.Locate({x, y}) == Placement::Outside) {
            e.notes |= client::kNoteBeyondTabulatedLocus;
        }
    } else if (outline.Locate({x, y}) == Placement::Outside && hull.Outside({x, y})) {
        e.warnings |= client::kWarningSampleOutside;  // a white outside the locus: purity below 100 % out there
    }
    return e;
}

std::string TextOf(const Explanation& explanation, const Observer& observer) {
    return explanation.reason != client::Reason::None ? client::ReasonText(explanation.reason, observer)
                                                      : client::WarningText(explanation.warnings, explanation.notes);
}

// Finite X, Y and Z can still overflow in the sum, as two values of 1e308 do, so the sum is tested
// for itself.
client::Reason TristimulusFault(const XyzTriple& t, Xy& xy) {
    const double sum = ChromaticityOf(t, xy);
    if (UsableSampleSum(sum)) return client::Reason::None;
    return std::isfinite(t.X) && std::isfinite(t.Y) && std::isfinite(t.Z) && std::isfinite(sum)
               ? client::Reason::SampleNoChromaticity
               : client::Reason::SampleSumNotFinite;
}

// For u' = 0, v' = 0.75, e = 0 - 12 + 12 = 0 and the sample is refused. A tiny positive e may
// still overflow x, y, hence the second test; use `xy` only with Reason::None.
client::Reason UvPrimeFault(Xy uv, Xy& xy) {
    const double e = (6.0 * uv.x - 16.0 * uv.y) + 12.0;
    if (std::isfinite(uv.x) && std::isfinite(uv.y) && e > 0.0) {
        xy = XyOfUvPrime(uv);
        if (std::isfinite(xy.x) && std::isfinite(xy.y)) return client::Reason::None;
    }
    return client::Reason::SampleUvNoChromaticity;
}

// A negative sign means complementary; if either calculation failed there are no two kinds to
// compare, so the answer is 0.
unsigned DifferenceWarnings(const client::AbsoluteOutcome& reference, const client::AbsoluteOutcome& sample) {
    if (reference.status != kStatusSuccess || sample.status != kStatusSuccess) return 0;
    return (reference.result.sign < 0) == (sample.result.sign < 0) ? 0U : unsigned{client::kWarningKindsDiffer};
}

}  // namespace calcframe::colour
