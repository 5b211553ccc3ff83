/*
 * Turns observer and white texts into Conditions, calls the plug-in's absolute calculation with
 * them, and words the failures of both directions. The observer must be set before the white is
 * parsed, since a named white is looked up for that observer.
 */
#include "calculation.h"

#include <cmath>
#include <vector>

#include "numbers.h"
#include "white_points.h"

namespace calcframe_host {

// Accepts exactly "2" or "10"; on failure `degrees` is left as it was.
bool ParseObserver(std::string_view text, int& degrees) {
    if (text == "2" || text == "10") {
        degrees = text == "2" ? 2 : 10;
        return true;
    }
    return false;
}

// A comma in the text means X,Y,Z, otherwise it is a name. `conditions` changes only on success.
bool ParseWhite(std::string_view text, Conditions& conditions, std::string& error) {
    if (text.find(',') != std::string_view::npos) {
        std::vector<std::string_view> parts;
        // Empty parts are kept, so "95,,108" has three parts; the last part runs to the end of the
        // text.
        for (size_t start = 0;;) {
            const size_t comma = text.find(',', start);
            parts.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        double v[3];
        if (parts.size() != 3 || !ParseNumber(parts[0], v[0]) || !ParseNumber(parts[1], v[1]) ||
            !ParseNumber(parts[2], v[2])) {
            error = "white \"" + std::string(text) + "\" is not three numbers X,Y,Z";
            return false;
        }
        conditions.whiteSelect = 1;
        conditions.white = {v[0], v[1], v[2]};
        // The text itself serves as the name, so parsing the name again gives the same white.
        conditions.whiteName = std::string(text);
        return true;
    }
    const WhitePoint* w = FindWhitePoint(text, conditions.observerDegrees);
    if (w == nullptr) {
        error = "unknown white \"" + std::string(text) + "\" (one of " + WhitePointNames() + ", or X,Y,Z)";
        return false;
    }
    // E is the plug-in's own white; every other illuminant is passed as (X, Y, Z).
    conditions.whiteSelect = std::string_view(w->name) == "E" ? 0 : 1;
    // Filled in for E as well, though whiteSelect is 0 there.
    conditions.white = w->xyz;
    conditions.whiteName = w->name;
    return true;
}

AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y) {
    const YxyTriple sample = {100.0, x, y};
    // Points to the local sample, which lives until the call has returned.
    const ColorData data = {kColorDataYxy, &sample};
    // The results start as kInvalid, so they are defined even if the call leaves them untouched.
    AbsoluteOutcome outcome = {0, {kInvalid, kInvalid, kInvalid}};
    outcome.status = plugin.absolute(ObserverCode(conditions.observerDegrees), conditions.whiteSelect, &data, nullptr,
                                     &conditions.white, &outcome.result);
    return outcome;
}

std::string AbsoluteFailure(const AbsoluteOutcome& outcome, double x, double y) {
    std::string why;
    // This case is recognised by the results, purity 0 with sign 1, and is tested before the
    // sample's range.
    if (outcome.result.purity == 0.0 && outcome.result.sign == 1.0) {
        why = "sample at the white point";
    } else if (!(std::fabs(x) <= 5.0 && std::fabs(y) <= 5.0)) {
        why = "sample chromaticity outside [-5, 5]";
    } else {
        why = "no dominant wavelength for this sample and white (white unusable, on the spectral locus, "
              "or placed so that no locus direction brackets the sample)";
    }
    return "status " + std::to_string(outcome.status) + ": " + why;
}

std::string InvertFailure(int status, int observerDegrees, double wavelength, double purity) {
    // A negative wavelength stands for a complementary one, so the range is tested on its size:
    // -550 counts as 550.
    const double magnitude = std::fabs(wavelength);
    // The last wavelength depends on the observer: 700 is in range for 10 degrees but outside for
    // 2.
    const double last = observerDegrees == 10 ? 701.0 : 699.0;
    std::string why;
    if (status == 0) {
        why = "hue-angle table could not be built";
    } else if (!(magnitude >= 360.0 && magnitude <= last) || (wavelength == 0.0 && std::signbit(wavelength))) {
        why = "wavelength outside 360 to " + Shortest(last) + " nm";
    } else if (!(purity >= 0.0 && purity <= 120.0)) {
        why = "purity outside 0 to 120 %";
    } else {
        // Reached only when the status is not 0 and both numbers are in range.
        why = "complementary wavelength whose point is not on the purple side of the white";
    }
    return "status " + std::to_string(status) + ": " + why;
}

}  // namespace calcframe_host
