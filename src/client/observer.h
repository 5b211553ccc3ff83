// The two standard observers as the front ends name them: 2 (CIE 1931) and 10 (CIE 1964) degrees.
#pragma once

#include <cstdint>
#include <string_view>

#include "calcframe/calcframe.h"
#include "locus/locus_selection.h"

namespace calcframe::client {

// A number equal to 2 or 10 ("2", "10", "10.0"; blanks around it aside), or the observer's name as
// colour-science writes it ("CIE 1931 2 Degree Standard Observer", "CIE 1964 10 Degree Standard
// Observer", any case); false otherwise.
bool ParseObserver(std::string_view text, int& degrees);

constexpr std::int32_t ObserverCode(int degrees) { return degrees == 10 ? kObserver10Degree : kObserver2Degree; }

constexpr const char* ObserverName(int degrees) { return degrees == 10 ? "1964 10 deg" : "1931 2 deg"; }

// The highest wavelength the observer's results reach, in nm: 699 (2 degree) or 701 (10 degree).
constexpr double LastWavelength(int degrees) { return MaxWavelength(ObserverCode(degrees)); }

}  // namespace calcframe::client
