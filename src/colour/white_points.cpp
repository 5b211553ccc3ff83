/*
 * Finds an illuminant's white by a linear scan of the generated table, and joins the table's names
 * for messages.
 */
#include "colour/white_points.h"

#include <algorithm>
#include <iterator>

#include "colour/spectrum.h"
#include "generated/white_points.h"

namespace calcframe::colour {

const WhitePoint* WhitePointsBegin() { return std::begin(kWhitePoints); }
const WhitePoint* WhitePointsEnd() { return std::end(kWhitePoints); }

const WhitePoint* FindWhitePoint(std::string_view name, const Observer& observer) {
    const std::string wanted = CanonicalIlluminant(name);  // FL2 and F2 alike, any case
    const WhitePoint* found = std::find_if(std::begin(kWhitePoints), std::end(kWhitePoints), [&](const WhitePoint& w) {
        // The observer must match too, since a name alone could find another observer's white.
        return w.observer == observer.index && CanonicalIlluminant(w.name) == wanted;
    });
    return found != std::end(kWhitePoints) ? found : nullptr;
}

std::string WhitePointNames() {
    std::string names;
    for (const WhitePoint& w : kWhitePoints) {
        // One observer's rows are enough: a name tabulated for both would otherwise appear twice.
        if (w.observer != kDefaultObserver.index) continue;
        if (!names.empty()) names += ", ";
        names += w.name;
    }
    return names;
}

}  // namespace calcframe::colour
