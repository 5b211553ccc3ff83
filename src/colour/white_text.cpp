#include "colour/white_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "client/numbers.h"
#include "colour/spectrum.h"
#include "colour/white_points.h"

namespace calcframe::colour {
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

// (x, y, z) with fl(fl(x + y) + z) == 1, so that X / S and Y / S are x and y themselves.
XyzTriple UnitSum(double x, double y) {
    const double t = x + y;
    double z = 1.0 - t;
    for (int step = 0; step < 4 && (t + z) != 1.0; ++step) z = std::nextafter(z, (t + z) < 1.0 ? INFINITY : -INFINITY);
    return {x, y, z};
}

// A positive white whose sum the plug-in cannot use (below DBL_EPSILON, or beyond the doubles), scaled
// by a power of two: every sum and ratio of the chromaticity keeps its bits.
XyzTriple Usable(const XyzTriple& w) {
    const double s = (w.X + w.Y) + w.Z;
    const bool positive = w.X >= 0.0 && w.Y >= 0.0 && w.Z >= 0.0 && s > 0.0;
    if (!positive || (s >= DBL_EPSILON && std::isfinite(s))) return w;
    int exponent = 0;
    std::frexp(std::max({w.X, w.Y, w.Z}), &exponent);
    return {std::ldexp(w.X, -exponent), std::ldexp(w.Y, -exponent), std::ldexp(w.Z, -exponent)};
}

}  // namespace

bool WhiteFromNumbers(const double* values, size_t count, std::string name, client::Conditions& conditions,
                      std::string& error) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) count = 0;
    }
    if (count == 3) {
        conditions.givenWhite = {values[0], values[1], values[2]};
        conditions.white = Usable(conditions.givenWhite);
    } else if (count == 2) {
        conditions.givenWhite = conditions.white = UnitSum(values[0], values[1]);
    } else {
        error = "white " + client::Excerpt(name) + " is not three finite numbers X,Y,Z nor two x,y";
        return false;
    }
    conditions.whiteSelect = 1;
    conditions.whiteName = std::move(name);
    return true;
}

bool ParseWhite(std::string_view text, client::Conditions& conditions, std::string& error, bool decimalComma) {
    text = client::Trimmed(text);
    const std::vector<std::string_view> parts = TripleParts(text, decimalComma);
    if (parts.size() > 1) {
        double v[3] = {};
        bool read = parts.size() <= 3;
        for (size_t i = 0; read && i < parts.size(); ++i) read = client::ParseNumber(parts[i], v[i], decimalComma);
        return WhiteFromNumbers(v, read ? parts.size() : 0, std::string(text), conditions, error);
    }
    const WhitePoint* w = FindWhitePoint(text, *conditions.observer);
    if (w == nullptr) {
        // Any other illuminant (FL1-FL12, the daylight series of any temperature): its white by the
        // spectra's sums.
        Spectrum1nm spectrum{};
        std::string why;
        if (!text.empty() && IlluminantSpectrum(text, spectrum, why)) {
            const SpectrumColour white = IlluminantWhite(spectrum, *conditions.observer);
            const double xyz[3] = {white.XYZ.X, white.XYZ.Y, white.XYZ.Z};
            if (white.ok && WhiteFromNumbers(xyz, 3, CanonicalIlluminant(text), conditions, error)) return true;
        }
        double kelvin = 0.0;
        if (DaylightTemperature(text, kelvin, why)) why.clear();
        const std::string_view unknown = "unknown illuminant";
        if (why.find("did you mean") != std::string::npos && why.compare(0, unknown.size(), unknown) == 0) {
            error = "unknown white" + why.substr(unknown.size());
        } else if (why.find("runs from") != std::string::npos) {
            error = "white " + why;
        } else {
            error = "unknown white " + client::Excerpt(text) + " (one of " + WhitePointNames() +
                    ", FL1 to FL12, daylight D60, D93 or D4000 to D25000, or X,Y,Z, or x,y)";
        }
        return false;
    }
    // E is the plug-in's own white; every other illuminant is passed as (X, Y, Z).
    conditions.whiteSelect = std::string_view(w->name) == "E" ? 0 : 1;
    conditions.white = conditions.givenWhite = w->xyz;
    conditions.whiteName = w->name;
    return true;
}

}  // namespace calcframe::colour
