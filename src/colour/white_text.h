// A white as the front ends read it: an illuminant's name or numbers, into the conditions the plug-in
// is called under.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "client/conditions.h"

namespace calcframe::colour {

// An illuminant name for the observer in `conditions`, or numbers: three are a white's (X, Y, Z), two
// its chromaticity (x, y), separated by commas or blanks ("X,Y,Z", "X Y Z"; with `decimalComma` the
// numbers are written 95,047 and only blanks separate them). On failure says why in `error`.
bool ParseWhite(std::string_view text, client::Conditions& conditions, std::string& error, bool decimalComma = false);

// A white from two numbers (x, y) or three (X, Y, Z); `name` is what the white is called in the output.
// A chromaticity is given to the plug-in as (x, y, z) with (x + y) + z exactly 1, so that its
// chromaticity is (x, y) to the bit; a positive (X, Y, Z) whose sum is too small or too large for the
// plug-in is scaled by a power of two, which leaves its chromaticity as it is.
bool WhiteFromNumbers(const double* values, size_t count, std::string name, client::Conditions& conditions,
                      std::string& error);

}  // namespace calcframe::colour
