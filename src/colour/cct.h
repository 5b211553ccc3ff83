// Correlated colour temperature and Duv (docs/conformance.md): the Planckian point nearest the sample
// in the CIE 1960 (u, v) diagram, between 1 000 K and 100 000 K, and the signed distance to it.
#pragma once

#include <string>

#include "locus/chromaticity.h"

namespace calcframe::colour {

inline constexpr double kCctFirstKelvin = 1000.0, kCctLastKelvin = 100000.0;
inline constexpr double kCctMostDuv = 0.05;  // farther from the locus, a CCT means nothing

struct Cct {
    bool ok = false;
    double kelvin = 0.0;  // to 0.001 K or better
    double duv = 0.0;  // positive above the locus (towards green), negative below
    std::string reason;  // why there is none
};

// The CCT and Duv of a CIE 1931 2 degree chromaticity.
Cct CctOf(Xy xy);

}  // namespace calcframe::colour
