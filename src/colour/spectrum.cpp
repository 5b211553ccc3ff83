#include "colour/spectrum.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "client/numbers.h"
#include "generated/spectral_tables.h"

namespace calcframe::colour {
namespace {

constexpr double kSameNm = 1e-9;  // wavelengths and steps equal within this, nm
constexpr double kSecondRadiation = 1.435e7;  // c2 of illuminant A's definition, nm K
constexpr int kSpragueLeast = 6;
constexpr double kLongestNm = 100000.0;  // 0.1 mm: beyond it no spectroradiometer's wavelength
constexpr double kNoiseShare = 0.01;  // negative values beyond 1 % of the largest are more than noise

using client::SameIgnoringCase;

// The two points CIE 167 adds beyond an end, from the six values p[0] (the end) ... p[5] inward, as
// differences from p[0] so that a constant stays exactly constant (the coefficients sum to 209).
void EndPoints(const double p[6], double& beyond1, double& beyond2) {
    const double d1 = p[1] - p[0], d2 = p[2] - p[0], d3 = p[3] - p[0], d4 = p[4] - p[0], d5 = p[5] - p[0];
    beyond1 = p[0] + ((((-540.0 * d1 + 488.0 * d2) - 367.0 * d3) + 144.0 * d4) - 24.0 * d5) / 209.0;
    beyond2 = p[0] + ((((-1960.0 * d1 + 3033.0 * d2) - 2648.0 * d3) + 1080.0 * d4) - 180.0 * d5) / 209.0;
}

// Sprague's quintic on [f0, f1] at X in (0, 1), from f[-2] ... f[3] (f points at f0), with the six
// values taken as differences from f0: each coefficient's weights sum to zero.
double Sprague(const double* f, double X) {
    const double m2 = f[-2] - f[0], m1 = f[-1] - f[0], p1 = f[1] - f[0], p2 = f[2] - f[0], p3 = f[3] - f[0];
    const double a1 = ((2.0 * m2 - 16.0 * m1) + 16.0 * p1 - 2.0 * p2) / 24.0;
    const double a2 = ((-m2 + 16.0 * m1) + 16.0 * p1 - p2) / 24.0;
    const double a3 = ((((-9.0 * m2 + 39.0 * m1) + 66.0 * p1) - 33.0 * p2) + 7.0 * p3) / 24.0;
    const double a4 = ((((13.0 * m2 - 64.0 * m1) - 124.0 * p1) + 61.0 * p2) - 12.0 * p3) / 24.0;
    const double a5 = ((((-5.0 * m2 + 25.0 * m1) + 50.0 * p1) - 25.0 * p2) + 5.0 * p3) / 24.0;
    const double X2 = X * X, X3 = X2 * X, X4 = X3 * X, X5 = X4 * X;
    return f[0] + ((((a1 * X + a2 * X2) + a3 * X3) + a4 * X4) + a5 * X5);
}

// A 5-nm table from `first` nm, linear at 1 nm, the nearest value beyond it.
double Linear5nm(const double* values, std::size_t count, int first, int nm) {
    if (nm <= first) return values[0];
    const int last = first + 5 * static_cast<int>(count - 1);
    if (nm >= last) return values[count - 1];
    const int j = (nm - first) / 5, r = (nm - first) % 5;
    if (r == 0) return values[j];
    return values[j] + (values[j + 1] - values[j]) * r / 5.0;
}

std::string Nm(double v) { return client::Shortest(v) + " nm"; }

}  // namespace

bool ParseSpectrumKind(std::string_view text, SpectrumKind& kind) {
    text = client::Trimmed(text);
    if (SameIgnoringCase(text, "emission")) {
        kind = SpectrumKind::Emission;
    } else if (SameIgnoringCase(text, "reflectance")) {
        kind = SpectrumKind::Reflectance;
    } else if (SameIgnoringCase(text, "transmittance")) {
        kind = SpectrumKind::Transmittance;
    } else {
        return false;
    }
    return true;
}

Resampled ResampleTo1nm(const double* wl, const double* values, std::size_t n, Spectrum1nm& out) {
    Resampled r;
    if (n < 2) {
        r.error = "a spectrum needs at least 2 wavelengths, not " + std::to_string(n);
        return r;
    }
    // Falling wavelengths (780 to 380 nm, as some instruments write them) are the same spectrum rising:
    // the same values in the other order, so the same sums to the bit.
    std::vector<double> rising, risingValues;
    if (wl[1] < wl[0]) {
        rising.assign(wl, wl + n);
        risingValues.assign(values, values + n);
        std::reverse(rising.begin(), rising.end());
        std::reverse(risingValues.begin(), risingValues.end());
        for (std::size_t i = 1; i < n; ++i) {
            if (!(rising[i] > rising[i - 1])) {
                r.error = "wavelengths must rise or fall throughout: " + Nm(rising[i - 1]) +
                          (rising[i] == rising[i - 1] ? " is repeated" : " breaks the falling order");
                return r;
            }
        }
        wl = rising.data();
        values = risingValues.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(wl[i])) {
            r.error = "wavelength " + std::to_string(i + 1) + " is not a finite number";
            return r;
        }
        if (!(wl[i] > 0.0 && wl[i] <= kLongestNm)) {
            r.error = "wavelength " + Nm(wl[i]) + " is not one (a wavelength is above 0 and at most 100000 nm)";
            return r;
        }
        if (i > 0 && !(wl[i] > wl[i - 1])) {
            r.error = "wavelengths must rise or fall throughout: " + Nm(wl[i]) +
                      (wl[i] == wl[i - 1] ? " is repeated" : " follows " + Nm(wl[i - 1]));
            return r;
        }
    }
    // At least one measured value inside the sums' range: never a straight line across the visible.
    const bool inside =
        std::any_of(wl, wl + n, [](double nm) { return nm >= kSpectrumFirstNm && nm <= kSpectrumLastNm; });
    if (!inside) {
        r.error =
            "no measured wavelength in 360-830 nm (the spectrum covers " + Nm(wl[0]) + " to " + Nm(wl[n - 1]) + ")";
        return r;
    }
    const double step = wl[1] - wl[0];
    bool uniform = true, whole = std::fabs(step - 1.0) <= kSameNm;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && std::fabs((wl[i] - wl[i - 1]) - step) > kSameNm) uniform = false;
        if (std::fabs(wl[i] - std::round(wl[i])) > kSameNm) whole = false;
    }
    whole = whole && uniform;
    const bool sprague = uniform && !whole && n >= static_cast<std::size_t>(kSpragueLeast);
    r.used = whole ? Interpolation::Given : sprague ? Interpolation::Sprague : Interpolation::Linear;
    if (uniform && !whole && !sprague) {
        r.warning = "a uniform grid of " + std::to_string(n) +
                    " points is too short for Sprague interpolation "
                    "(6 or more): interpolated linearly";
    }
    std::vector<double> extended;  // Sprague: two more points beyond each end
    if (sprague) {
        extended.resize(n + 4);
        std::copy(values, values + n, extended.begin() + 2);
        const double head[6] = {values[0], values[1], values[2], values[3], values[4], values[5]};
        const double tail[6] = {values[n - 1], values[n - 2], values[n - 3],
                                values[n - 4], values[n - 5], values[n - 6]};
        EndPoints(head, extended[1], extended[0]);
        EndPoints(tail, extended[n + 2], extended[n + 3]);
    }
    std::size_t i = 0;  // wl[i] <= nm < wl[i + 1] as nm grows
    for (int k = 0; k < kSpectrumSamples; ++k) {
        const double nm = kSpectrumFirstNm + k;
        if (nm <= wl[0] + (whole || sprague ? kSameNm : 0.0)) {
            out[k] = values[0];  // constant below the measured range (and the first value itself)
            continue;
        }
        if (nm >= wl[n - 1] - (whole || sprague ? kSameNm : 0.0)) {
            out[k] = values[n - 1];
            continue;
        }
        while (i + 1 < n && wl[i + 1] <= nm) ++i;
        // At a measured wavelength, the measured value: one just above nm (400 + 1e-10) is nm's too, and
        // on whole nanometres one of the two always is.
        if ((whole || sprague) && std::fabs(nm - wl[i]) <= kSameNm) {
            out[k] = values[i];
        } else if ((whole || sprague) && std::fabs(wl[i + 1] - nm) <= kSameNm) {
            out[k] = values[i + 1];
        } else if (sprague) {
            out[k] = Sprague(&extended[i + 2], (nm - wl[i]) / (wl[i + 1] - wl[i]));
        } else {
            out[k] = values[i] + (values[i + 1] - values[i]) * ((nm - wl[i]) / (wl[i + 1] - wl[i]));
        }
    }
    r.ok = true;
    return r;
}

bool DaylightSpectrum(double T, Spectrum1nm& out) {
    if (!(T >= 4000.0 && T <= 25000.0)) return false;
    const double T2 = T * T, T3 = T2 * T;
    const double x = T <= 7000.0 ? ((-4.6070e9 / T3 + 2.9678e6 / T2) + 0.09911e3 / T) + 0.244063
                                 : ((-2.0064e9 / T3 + 1.9018e6 / T2) + 0.24748e3 / T) + 0.237040;
    const double y = (-3.000 * (x * x) + 2.870 * x) - 0.275;
    const double M = (0.0241 + 0.2562 * x) - 0.7341 * y;
    const double M1 = std::round(((-1.3515 - 1.7703 * x) + 5.9114 * y) / M * 1000.0) / 1000.0;
    const double M2 = std::round(((0.0300 - 31.4424 * x) + 30.0717 * y) / M * 1000.0) / 1000.0;
    constexpr std::size_t count = sizeof kDaylightBasis / sizeof kDaylightBasis[0];
    double fiveNm[count];
    for (std::size_t j = 0; j < count; ++j) {
        fiveNm[j] = (kDaylightBasis[j].s0 + M1 * kDaylightBasis[j].s1) + M2 * kDaylightBasis[j].s2;
    }
    for (int k = 0; k < kSpectrumSamples; ++k)
        out[k] = Linear5nm(fiveNm, count, kDaylightBasisFirstNm, kSpectrumFirstNm + k);
    return true;
}

namespace {

// The daylight illuminants CIE 015 names by two digits: D60 is 6000 K exactly, D93 9300 K; D50, D55,
// D65 and D75 are the CIE's tables.
constexpr const char* kNamedDaylight[] = {"D50", "D55", "D60", "D65", "D75", "D93"};

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "did you mean D65, or D5600 for 5600 K daylight?" for a D and digits that name nothing.
std::string DaylightSuggestion(std::string_view digits) {
    std::string named;
    std::string sorted(digits);
    std::sort(sorted.begin(), sorted.end());
    for (const char* n : kNamedDaylight) {  // the same digits in another order: a typo
        std::string d(n + 1);
        std::sort(d.begin(), d.end());
        if (d == sorted && digits != n + 1) named = n;
    }
    double value = 0.0;
    client::ParseNumber(digits, value);
    if (named.empty() && digits.size() == 2) {  // else the nearest named one
        double nearest = INFINITY;
        for (const char* n : kNamedDaylight) {
            const double d = std::fabs(std::stod(n + 1) - value);
            if (d < nearest) nearest = d, named = n;
        }
    }
    const double kelvin = value * 100.0;
    const bool series = digits.size() <= 3 && kelvin >= 4000.0 && kelvin <= 25000.0;
    std::string text;
    if (!named.empty()) text = named;
    if (series) {
        const std::string d = "D" + std::string(digits) + "00";
        text += (text.empty() ? "" : ", or ") + d + " for " + client::Shortest(kelvin) + " K daylight";
    }
    return text.empty() ? "" : ": did you mean " + text + "?";
}

}  // namespace

std::string CanonicalIlluminant(std::string_view name) {
    name = client::Trimmed(name);
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // F1-F12 are FL1-FL12: CIE 015's names and the older ones alike.
    if (upper.size() >= 2 && upper[0] == 'F' && AllDigits(std::string_view(upper).substr(1))) upper.insert(1, "L");
    return upper;
}

bool DaylightTemperature(std::string_view name, double& kelvin, std::string& error) {
    const std::string n = CanonicalIlluminant(name);
    if (n.size() < 2 || n[0] != 'D' || !(n[1] >= '0' && n[1] <= '9')) return false;
    const std::string_view number = std::string_view(n).substr(1);
    const std::string_view whole = number.substr(0, number.find('.'));
    if (std::find(std::begin(kNamedDaylight), std::end(kNamedDaylight), n) != std::end(kNamedDaylight)) {
        kelvin = std::stod(std::string(whole)) * 100.0;
    } else if (AllDigits(whole) && (whole.size() == 4 || whole.size() == 5) && client::ParseNumber(number, kelvin)) {
        // D followed by the temperature in kelvin: D5600, D6504, D10000, D6500.5
    } else {
        error = "unknown illuminant " + client::Excerpt(name) + (AllDigits(number) ? DaylightSuggestion(number) : "") +
                " (daylight is D50, D55, D60, D65, D75, D93, or D and a temperature in kelvin, D4000 to D25000)";
        return false;
    }
    if (kelvin >= 4000.0 && kelvin <= 25000.0) return true;
    error = "daylight " + client::Excerpt(name) + ": the daylight series runs from 4000 to 25000 K, not " +
            client::Shortest(kelvin) + " K";
    return false;
}

bool IlluminantSpectrum(std::string_view name, Spectrum1nm& out, std::string& error) {
    const std::string n = CanonicalIlluminant(name);
    if (n == "E") {
        out.fill(100.0);
        return true;
    }
    if (n == "A") {  // CIE 015's definition, at every nanometre
        // e^x - 1 as the definition writes it, not expm1: the method is the formula, evaluated as stated.
        // cppcheck-suppress unpreciseMathCall
        const double atReference = std::exp(kSecondRadiation / (2848.0 * 560.0)) - 1.0;
        for (int k = 0; k < kSpectrumSamples; ++k) {
            const double nm = kSpectrumFirstNm + k, r = 560.0 / nm;
            // exp - 1 as CIE 015 writes illuminant A's formula: expm1 would change the tabulated bits.
            // cppcheck-suppress unpreciseMathCall
            const double denominator = std::exp(kSecondRadiation / (2848.0 * nm)) - 1.0;
            out[k] = 100.0 * ((((r * r) * r) * r) * r) * atReference / denominator;
        }
        return true;
    }
    for (const TabulatedIlluminant& t : kTabulatedIlluminants) {
        if (n != t.name) continue;
        for (int k = 0; k < kSpectrumSamples; ++k)
            out[k] = Linear5nm(t.values, t.count, t.firstNm, kSpectrumFirstNm + k);
        return true;
    }
    double kelvin = 0.0;
    error.clear();
    if (DaylightTemperature(name, kelvin, error) && DaylightSpectrum(kelvin, out)) return true;
    if (error.empty())
        error = "unknown illuminant " + client::Excerpt(client::Trimmed(name)) + " (known: " + IlluminantNames() + ")";
    return false;
}

std::string IlluminantNames() {
    std::string names = "A";
    for (const TabulatedIlluminant& t : kTabulatedIlluminants) names += std::string(", ") + t.name;
    return names + " (also F1-F12), E, and daylight D60, D93 or D and a temperature, D4000 to D25000 (D5003, ...)";
}

SpectrumColour TristimulusOf(SpectrumKind kind, const Spectrum1nm& v, const Spectrum1nm& S, const Observer& observer,
                             bool percent) {
    const CmfSample* cmf = kObserverCmfs[observer.index];
    SpectrumColour c;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    if (kind == SpectrumKind::Emission) {
        for (int k = 0; k < kSpectrumSamples; ++k) {
            sx += v[k] * cmf[k].x;
            sy += v[k] * cmf[k].y;
            sz += v[k] * cmf[k].z;
        }
        if (sy == 0.0) {
            c.error = "emission without light the eye sees: the sum of S ybar over 360-830 nm is 0";
            return c;
        }
        c.XYZ = {kEmissionK * sx, kEmissionK * sy, kEmissionK * sz};
    } else {
        double white = 0.0;
        for (int k = 0; k < kSpectrumSamples; ++k) {
            const double R = percent ? v[k] / 100.0 : v[k];
            sx += (S[k] * R) * cmf[k].x;
            sy += (S[k] * R) * cmf[k].y;
            sz += (S[k] * R) * cmf[k].z;
            white += S[k] * cmf[k].y;
        }
        const double k100 = 100.0 / white;
        c.XYZ = {k100 * sx, k100 * sy, k100 * sz};
    }
    const double sum = (c.XYZ.X + c.XYZ.Y) + c.XYZ.Z;
    if (!(sum > 0.0) || !std::isfinite(sum)) {
        c.error = sum == 0.0 ? "black sample: X + Y + Z is 0" : "X + Y + Z is not a positive finite number";
        return c;
    }
    c.ok = true;
    return c;
}

SpectrumColour IlluminantWhite(const Spectrum1nm& illuminant, const Observer& observer) {
    Spectrum1nm one;
    one.fill(1.0);
    return TristimulusOf(SpectrumKind::Reflectance, one, illuminant, observer, false);
}

std::string CheckValues(SpectrumKind kind, const double* wl, const double* values, std::size_t count, bool percent,
                        std::string& warning) {
    warning.clear();
    bool high = false;
    double largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return "the value at " + Nm(wl[i]) + " is not a finite number";
        largest = std::max(largest, values[i]);
        high = high || values[i] > (percent ? 150.0 : 1.5);
    }
    // Values are used as measured, noise below zero included (rounding noise of -2e-16 is common); a
    // value further below zero than 1 % of the largest is said.
    std::size_t lowest = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] < -kNoiseShare * largest && (lowest == count || values[i] < values[lowest])) lowest = i;
    }
    if (lowest < count) {
        warning = "a value below zero beyond noise: " + client::Shortest(values[lowest]) + " at " + Nm(wl[lowest]) +
                  " (more than 1 % of the largest value below zero); used as measured";
    }
    if (kind != SpectrumKind::Emission && high) {
        warning += std::string(warning.empty() ? "" : "; ") +
                   (percent ? "values above 150 %: are they in percent of percent?"
                            : "values above 1.5: probably in percent (use --percent / percent=True)");
    }
    return "";
}

}  // namespace calcframe::colour
