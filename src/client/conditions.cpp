#include "client/conditions.h"

#include <vector>

#include "client/numbers.h"
#include "client/observer.h"
#include "client/white_points.h"

namespace calcframe::client {
namespace {

// The parts of "X,Y,Z" or "X Y Z"; with a decimal comma only blanks separate them.
std::vector<std::string_view> TripleParts(std::string_view text, bool decimalComma) {
    const bool commas = !decimalComma && text.find(',') != std::string_view::npos;
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || (commas ? text[i] == ',' : text[i] == ' ' || text[i] == '\t');
        if (!separator) continue;
        if (commas || i > start) parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

}  // namespace

bool ParseWhite(std::string_view text, Conditions& conditions, std::string& error, bool decimalComma) {
    text = Trimmed(text);
    const std::vector<std::string_view> parts = TripleParts(text, decimalComma);
    if (parts.size() > 1) {
        double v[3];
        if (parts.size() != 3 || !ParseNumber(parts[0], v[0], decimalComma) ||
            !ParseNumber(parts[1], v[1], decimalComma) || !ParseNumber(parts[2], v[2], decimalComma)) {
            error = "white " + Excerpt(text) + " is not three finite numbers X,Y,Z";
            return false;
        }
        conditions.whiteSelect = 1;
        conditions.white = {v[0], v[1], v[2]};
        conditions.whiteName = std::string(text);
        return true;
    }
    const WhitePoint* w = FindWhitePoint(text, conditions.observerDegrees);
    if (w == nullptr) {
        error = "unknown white " + Excerpt(text) + " (one of " + WhitePointNames() + ", or X,Y,Z)";
        return false;
    }
    // E is the plug-in's own white; every other illuminant is passed as (X, Y, Z).
    conditions.whiteSelect = std::string_view(w->name) == "E" ? 0 : 1;
    conditions.white = w->xyz;
    conditions.whiteName = w->name;
    return true;
}

Xy WhiteChromaticity(const Conditions& conditions) {
    if (conditions.whiteSelect == 0) return {1.0 / 3.0, 1.0 / 3.0};
    Xy xy{};
    ChromaticityOf(conditions.white, xy);
    return xy;
}

AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y) {
    const YxyTriple sample = {100.0, x, y};
    const ColorData data = {kColorDataYxy, &sample};
    AbsoluteOutcome outcome = {0, {kInvalid, kInvalid, kInvalid}};
    outcome.status = plugin.absolute(ObserverCode(conditions.observerDegrees), conditions.whiteSelect, &data, nullptr,
                                     &conditions.white, &outcome.result);
    return outcome;
}

}  // namespace calcframe::client
