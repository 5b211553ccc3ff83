// What a result means in a colour engineer's terms: the reason a call failed, or the warnings on a
// result that the plug-in returns as a success but that belongs to no real colour.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "client/conditions.h"
#include "colour/locus_outline.h"
#include "client/reasons.h"

namespace calcframe::colour {

struct Explanation {
    client::Reason reason = client::Reason::None;  // for a failure
    unsigned warnings = 0;  // for a success: Warning bits
    unsigned notes = 0;  // for a success: Note bits
};

// The reason's or the warnings' text.
std::string TextOf(const Explanation& explanation, const Observer& observer = kDefaultObserver);

class ResultExplainer {
public:
    explicit ResultExplainer(const client::PluginExports& plugin) {
        std::transform(std::begin(kObservers), std::end(kObservers), std::back_inserter(outlines_),
                       [&](const Observer& o) { return LocusOutline(plugin, o); });
    }

    // For a failure, why; for a success, whether the sample (outside the convex hull of the locus
    // points, where no real colour is) or the white lies outside the spectral locus or the wavelength
    // outside the locus's range, and a note where a purity above 100 % lies between the tabulated
    // polyline and its hull.
    [[nodiscard]] Explanation Explain(const client::Conditions& conditions, double x, double y,
                                      const client::AbsoluteOutcome& outcome) const {
        return Explain(conditions, WhitePlacement(conditions), x, y, outcome);
    }
    // The same with the white's placement known: a batch shares it between the rows of one white.
    [[nodiscard]] Explanation Explain(const client::Conditions& conditions, Placement whitePlace, double x, double y,
                                      const client::AbsoluteOutcome& outcome) const;

    // The explanation's text: the reason, or the warnings ("" for a sound result).
    [[nodiscard]] std::string Text(const client::Conditions& conditions, double x, double y,
                                   const client::AbsoluteOutcome& outcome) const {
        return TextOf(Explain(conditions, x, y, outcome));
    }

    // Where the conditions' white lies against the observer's locus outline.
    [[nodiscard]] Placement WhitePlacement(const client::Conditions& conditions) const {
        return Outline(*conditions.observer).Locate(client::WhiteChromaticity(conditions));
    }

    [[nodiscard]] const LocusOutline& Outline(const Observer& observer) const { return outlines_[observer.index]; }

private:
    std::vector<LocusOutline> outlines_;  // by observer index
};

// Why a tristimulus sample has no chromaticity (Reason::None when it has one, written to `xy`): its sum
// not positive, or X, Y, Z or the sum not finite.
client::Reason TristimulusFault(const XyzTriple& t, Xy& xy);

// Why a CIE 1976 u', v' sample has no chromaticity (Reason::None when it has one, XyOfUvPrime's, written
// to `xy`): u' or v' not finite, e = (6u' - 16v') + 12 not positive (d = 36 / e of x, y would not be),
// or x, y overflowing.
client::Reason UvPrimeFault(Xy uv, Xy& xy);

// kWarningKindsDiffer when one result is dominant and the other complementary; 0 otherwise.
unsigned DifferenceWarnings(const client::AbsoluteOutcome& reference, const client::AbsoluteOutcome& sample);

}  // namespace calcframe::colour
