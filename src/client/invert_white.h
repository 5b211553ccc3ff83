// The inverse calculation for any white: CalcFrame_Invert itself for the plug-in's white E, and for
// another white the point whose forward result, by the plug-in's own CalcFrame_Absolute, is the
// wavelength and purity asked for.
#pragma once

#include "client/conditions.h"

namespace calcframe::client {

struct InverseOutcome {
    int status;  // as CalcFrame_Invert's: 1, -1 (out of range, or no such point), 0
    Xy point;    // kInvalid twice unless status is 1
};

// For white E (whiteSelect 0) CalcFrame_Invert. For another white w and the wavelength's spectral
// point S (the point of the locus chord that brackets the wavelength whose dominant wavelength under w
// is the one asked for, found on the chord with CalcFrame_Absolute): w + p / 100 (S - w); for a
// complementary wavelength the same with the point where the ray from w away from S crosses the purple
// line, which must lie on the purple side. The ranges are CalcFrame_Invert's (wavelength 360 nm to the
// observer's last, purity 0 to 120 %, purity 0 the white itself), so that a round trip through
// CalcFrame_Absolute gives back the wavelength and purity.
InverseOutcome InvertUnder(const PluginExports& plugin, const Conditions& conditions, double wavelength,
                           double purity);

}  // namespace calcframe::client
