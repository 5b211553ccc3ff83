// The inverse calculation for any white: the point whose forward result, by the plug-in's own
// CalcFrame_Absolute, is the wavelength and purity asked for (docs/inverse.md states the method).
#pragma once

#include "client/conditions.h"
#include "client/reasons.h"

namespace calcframe::colour {

struct InverseOutcome {
    int status;  // as CalcFrame_Invert's: 1, -1 (out of range, or no such point), 0
    Xy point;  // kInvalid twice unless status is 1
    client::Reason reason;  // Reason::None for status 1, else why
};

// The largest difference a returned point's forward result may have from the wavelength (nm) and the
// purity (%) asked for.
constexpr double kInverseTolerance = 1e-9;

// The ranges are CalcFrame_Invert's (wavelength 360 nm to the observer's last, either sign; purity 0 to
// 120 %; purity 0 gives the white itself). For white E, CalcFrame_Invert's point when it passes the
// forward check; for any white (E too, where CalcFrame_Invert's point fails it) the point found by
// bisection along the locus chord that brackets the wavelength. Status 1 only for a point that
// CalcFrame_Absolute takes back to the wavelength and purity within kInverseTolerance.
InverseOutcome InvertUnder(const client::PluginExports& plugin, const client::Conditions& conditions, double wavelength,
                           double purity);

// The same for many points on one thread: their forward checks through `call`, which prepares the
// white once where the plug-in can (the same outcomes).
InverseOutcome InvertUnder(client::AbsoluteCaller& call, const client::Conditions& conditions, double wavelength,
                           double purity);

}  // namespace calcframe::colour
