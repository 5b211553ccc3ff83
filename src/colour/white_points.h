// Standard illuminants' white points (X, Y, Z) for both observers, from data/white_points.csv: the
// names every front end accepts.
#pragma once

#include <string>
#include <string_view>

#include "calcframe/calcframe.h"
#include "locus/observer.h"

namespace calcframe::colour {

struct WhitePoint {
    const char* name;
    int observer;  // the observer's index in kObservers
    XyzTriple xyz;
};

// The table, in data/white_points.csv's order.
const WhitePoint* WhitePointsBegin();
const WhitePoint* WhitePointsEnd();

// The white of illuminant `name` (any case; FL2 as F2) for the observer, or nullptr.
const WhitePoint* FindWhitePoint(std::string_view name, const Observer& observer);

// "A, C, D50, ..." for messages.
std::string WhitePointNames();

}  // namespace calcframe::colour
