/*
 * Looks up a row of the white point table by name and observer, and joins the names of the 2
 * degree rows into one list for messages.
 */
#include "whites/white_points.h"

#include <cctype>

namespace calcframe::whites {

const WhitePoint* FindWhitePoint(std::string_view name, int observerDegrees) {
    for (int i = 0; i < kWhitePointCount; ++i) {
        const WhitePoint& w = kWhitePoints[i];
        const std::string_view candidate = w.name;
        if (w.observerDegrees != observerDegrees || candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t c = 0; c < name.size() && same; ++c) {
            // Only `name` is raised to upper case, so a table name with a lower-case letter could
            // not match; the cast keeps toupper's argument non-negative.
            same = std::toupper(static_cast<unsigned char>(name[c])) == candidate[c];
        }
        if (same) return &w;
    }
    return nullptr;
}

std::string WhitePointNames() {
    std::string names;
    for (int i = 0; i < kWhitePointCount; ++i) {
        if (kWhitePoints[i].observerDegrees != 2) continue;
        if (!names.empty()) names += ", ";
        names += kWhitePoints[i].name;
    }
    return names;
}

}  // namespace calcframe::whites
