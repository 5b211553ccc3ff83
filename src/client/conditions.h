// The observer and white point a front end calculates under, as the plug-in takes them, and the call
// that asks the plug-in for one sample's result under them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calcframe/calcframe.h"
#include "client/plugin_loader.h"
#include "locus/chromaticity.h"
#include "locus/observers.h"

namespace calcframe::client {

struct Conditions {
    const Observer* observer = &kDefaultObserver;
    std::int32_t whiteSelect = 0;  // 0: the plug-in's equal-energy white
    XyzTriple white = {100.0, 100.0, 100.0};       // what the plug-in is given
    XyzTriple givenWhite = {100.0, 100.0, 100.0};  // what the user wrote, as it is echoed
    std::string whiteName = "E";
};

// An illuminant name for the observer in `conditions`, or numbers: three are a white's (X, Y, Z), two
// its chromaticity (x, y), separated by commas or blanks ("X,Y,Z", "X Y Z"; with `decimalComma` the
// numbers are written 95,047 and only blanks separate them). On failure says why in `error`.
bool ParseWhite(std::string_view text, Conditions& conditions, std::string& error, bool decimalComma = false);

// A white from two numbers (x, y) or three (X, Y, Z); `name` is what the white is called in the output.
// A chromaticity is given to the plug-in as (x, y, z) with (x + y) + z exactly 1, so that its
// chromaticity is (x, y) to the bit; a positive (X, Y, Z) whose sum is too small or too large for the
// plug-in is scaled by a power of two, which leaves its chromaticity as it is.
bool WhiteFromNumbers(const double* values, size_t count, std::string name, Conditions& conditions,
                      std::string& error);

// The white's chromaticity as the plug-in computes it from the conditions (the ratios even where the
// plug-in finds no chromaticity).
Xy WhiteChromaticity(const Conditions& conditions);

// The white's name and chromaticity, for a person: "D65 (0.312727, 0.329023)".
std::string WhiteLabel(const Conditions& conditions);

struct AbsoluteOutcome {
    int status;
    DominantResult result;
};

// A sample this near its white has no direction the doubles resolve: within kNearWhiteUlps units in the
// last place of the white's x and of its y (Chebyshev), its wavelength would flip with any rounding
// (between -561.6 and 446.9 nm for a change of 2e-16). Every front end treats it as at the white.
constexpr int kNearWhiteUlps = 16;
bool NearWhite(const Xy& white, double x, double y);

// CalcFrame_Absolute under the conditions; a sample NearWhite gets the plug-in's at-the-white outcome
// (status 0, kInvalid, 0.0, 1.0) without a call.
AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y);

}  // namespace calcframe::client
