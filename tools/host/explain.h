// What a result means in a colour engineer's terms: why a call failed, or why a result that the
// plug-in returns as a success belongs to no real colour.
#pragma once

#include <string>

#include "calculation.h"
#include "locus_outline.h"

namespace calcframe_host {

class ResultExplainer {
public:
    explicit ResultExplainer(const PluginExports& plugin) : outline2_(plugin, 2), outline10_(plugin, 10) {}

    // For a failure, why; for a success, a warning when the sample or the white lies outside the
    // spectral locus or the wavelength outside the locus's range; "" for a sound result.
    std::string Explain(const Conditions& conditions, double x, double y, const AbsoluteOutcome& outcome) const {
        return Explain(conditions, WhitePlacement(conditions), x, y, outcome);
    }
    // The same with the white's placement known: a batch shares it between the rows of one white.
    std::string Explain(const Conditions& conditions, Placement whitePlace, double x, double y,
                        const AbsoluteOutcome& outcome) const;

    // Where the conditions' white lies against the observer's locus outline.
    Placement WhitePlacement(const Conditions& conditions) const {
        return Outline(conditions.observerDegrees).Locate(WhiteChromaticity(conditions));
    }

    const LocusOutline& Outline(int observerDegrees) const { return observerDegrees == 10 ? outline10_ : outline2_; }

private:
    LocusOutline outline2_, outline10_;
};

// The warning `difference` gives when one result is dominant and the other complementary; "" otherwise.
std::string DifferenceWarning(const AbsoluteOutcome& reference, const AbsoluteOutcome& sample);

}  // namespace calcframe_host
