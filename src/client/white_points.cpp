#include "client/white_points.h"

#include <cctype>
#include <iterator>

#include "generated/white_points.h"

namespace calcframe::client {

const WhitePoint* WhitePointsBegin() { return std::begin(kWhitePoints); }
const WhitePoint* WhitePointsEnd() { return std::end(kWhitePoints); }

const WhitePoint* FindWhitePoint(std::string_view name, int observerDegrees) {
    for (const WhitePoint& w : kWhitePoints) {
        const std::string_view candidate = w.name;
        if (w.observerDegrees != observerDegrees || candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t c = 0; c < name.size() && same; ++c) {
            same = std::toupper(static_cast<unsigned char>(name[c])) == candidate[c];
        }
        if (same) return &w;
    }
    return nullptr;
}

std::string WhitePointNames() {
    std::string names;
    for (const WhitePoint& w : kWhitePoints) {
        if (w.observerDegrees != 2) continue;
        if (!names.empty()) names += ", ";
        names += w.name;
    }
    return names;
}

}  // namespace calcframe::client
