// The host's requests to the plug-in: observer and white choice, and what a failure status means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "locus_outline.h"
#include "plugin_loader.h"

namespace calcframe_host {

// Observer and white point as the host passes them.
struct Conditions {
    int observerDegrees = 2;   // 2 or 10
    std::int32_t whiteSelect = 0;  // 0: the plug-in's equal-energy white
    XyzTriple white = {100.0, 100.0, 100.0};
    std::string whiteName = "E";
};

// "2" or "10", blanks around it aside; false otherwise.
bool ParseObserver(std::string_view text, int& degrees);

// An illuminant name, "X,Y,Z" or "X Y Z" for the observer in `conditions`; on failure says why in
// `error`. With `decimalComma` the numbers are written 95,047 and only blanks separate them.
bool ParseWhite(std::string_view text, Conditions& conditions, std::string& error, bool decimalComma = false);

// The white's chromaticity as the plug-in computes it from the conditions.
Xy WhiteChromaticity(const Conditions& conditions);

inline std::int32_t ObserverCode(int degrees) { return degrees == 10 ? kObserver10Degree : kObserver2Degree; }

struct AbsoluteOutcome {
    int status;
    DominantResult result;
};

AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y);

// One line saying why CalcFrame_Invert failed.
std::string InvertFailure(int status, int observerDegrees, double wavelength, double purity);

}  // namespace calcframe_host
