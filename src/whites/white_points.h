// Standard illuminant white points (X, Y, Z) for both observers, from data/white_points.csv: the names
// calcframe-host and the Python package accept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calcframe/calcframe.h"

namespace calcframe::whites {

struct WhitePoint {
    const char* name;
    int observerDegrees;  // 2 or 10
    XyzTriple xyz;
};

extern const WhitePoint kWhitePoints[];
extern const int kWhitePointCount;

// The white of illuminant `name` (case-insensitive) for the observer, or nullptr.
const WhitePoint* FindWhitePoint(std::string_view name, int observerDegrees);

// "A, C, D50, ..." for messages.
std::string WhitePointNames();

}  // namespace calcframe::whites
