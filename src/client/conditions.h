// The observer and white point a front end calculates under, as the plug-in takes them, and the call
// that asks the plug-in for one sample's result under them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calcframe/calcframe.h"
#include "client/plugin_loader.h"
#include "locus/chromaticity.h"

namespace calcframe::client {

struct Conditions {
    int observerDegrees = 2;       // 2 or 10
    std::int32_t whiteSelect = 0;  // 0: the plug-in's equal-energy white
    XyzTriple white = {100.0, 100.0, 100.0};
    std::string whiteName = "E";
};

// An illuminant name, "X,Y,Z" or "X Y Z" for the observer in `conditions`; on failure says why in
// `error`. With `decimalComma` the numbers are written 95,047 and only blanks separate them.
bool ParseWhite(std::string_view text, Conditions& conditions, std::string& error, bool decimalComma = false);

// The white's chromaticity as the plug-in computes it from the conditions (the ratios even where the
// plug-in finds no chromaticity).
Xy WhiteChromaticity(const Conditions& conditions);

struct AbsoluteOutcome {
    int status;
    DominantResult result;
};

AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y);

}  // namespace calcframe::client
