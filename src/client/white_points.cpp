/*
 * Looks up and lists rows of the generated white point table, handing out pointers into it rather
 * than copies.
 */
#include "client/white_points.h"

#include <iterator>

#include "client/spectrum.h"
#include "generated/white_points.h"

namespace calcframe::client {

const WhitePoint* WhitePointsBegin() { return std::begin(kWhitePoints); }
const WhitePoint* WhitePointsEnd() { return std::end(kWhitePoints); }

const WhitePoint* FindWhitePoint(std::string_view name, int observerDegrees) {
    const std::string wanted = CanonicalIlluminant(name);  // FL2 and F2 alike, any case
    for (const WhitePoint& w : kWhitePoints) {
        if (w.observerDegrees == observerDegrees && CanonicalIlluminant(w.name) == wanted) return &w;
    }
    return nullptr;
}

std::string WhitePointNames() {
    std::string names;
    for (const WhitePoint& w : kWhitePoints) {
        // Only the 2 degree rows are listed, so a white tabulated for both observers is not named
        // twice, and one tabulated for 10 degrees alone would not appear.
        if (w.observerDegrees != 2) continue;
        if (!names.empty()) names += ", ";
        names += w.name;
    }
    return names;
}

}  // namespace calcframe::client
