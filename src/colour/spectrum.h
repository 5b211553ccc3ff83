// From a measured spectrum to tristimulus values, by the method of docs/spectra.md (CIE 015 sums over
// 360-830 nm at 1 nm; CIE 167 interpolation of the input): the one implementation the host and the
// Python package call.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "calcframe/calcframe.h"
#include "colour/spectral_data.h"
#include "locus/observers.h"

namespace calcframe::colour {

using Spectrum1nm = std::array<double, kSpectrumSamples>;  // 360, 361, ..., 830 nm

inline constexpr double kEmissionK = 683.002;  // lm/W, the emission's X, Y, Z per sum of S xbar

enum class SpectrumKind { Emission, Reflectance, Transmittance };

// "emission", "reflectance" or "transmittance" (any case); false otherwise.
bool ParseSpectrumKind(std::string_view text, SpectrumKind& kind);

enum class Interpolation { Given, Sprague, Linear };  // how a spectrum reached the 1-nm grid

struct Resampled {
    bool ok = false;
    std::string error;  // why not, when !ok
    std::string warning;  // "" or, e.g., a uniform grid too short for Sprague
    Interpolation used = Interpolation::Given;
};

// The spectrum (`wl`: n wavelengths in nm, strictly rising or strictly falling, each above 0 and at most
// 100000 nm, at least one in 360-830 nm; and their values) on the 1-nm grid: used as given on whole
// nanometres 1 nm apart; Sprague on any other uniform grid of 6 or more points; linearly between
// neighbours on an uneven one (and on a uniform one of 2-5 points, with a warning); the nearest
// measured value outside the measured range. A falling spectrum is read as the same one rising.
Resampled ResampleTo1nm(const double* wl, const double* values, std::size_t n, Spectrum1nm& out);

// An illuminant's name as the tables spell it: trimmed, upper case, F1-F12 written FL1-FL12.
std::string CanonicalIlluminant(std::string_view name);

// The temperature of a daylight name: D60 (6000 K) and D93 (9300 K), D50, D55, D65, D75 (what their
// tables approximate), or D and four or five digits of kelvin (D5600, D6504, D10000, D6500.5), 4000 to
// 25000 K. False for a name that is not D and a digit; false with `error` (a suggestion for a typo:
// D56 "did you mean D65, or D5600 for 5600 K daylight?") for any other D and digits.
bool DaylightTemperature(std::string_view name, double& kelvin, std::string& error);

// An illuminant's relative spectral power on the grid: A (its formula), E, C, D50, D55, D65, D75,
// FL1-FL12 or F1-F12 (the CIE tables, linear to 1 nm, the nearest value beyond them), and the daylight
// series of DaylightTemperature's names. False, with the reason in `error`, for anything else.
bool IlluminantSpectrum(std::string_view name, Spectrum1nm& out, std::string& error);

// The daylight illuminant of temperature `T` (kelvin, 4000-25000, used as given); false outside.
bool DaylightSpectrum(double T, Spectrum1nm& out);

// "A, C, D50, ..., FL12, E, D4000-D25000" for messages.
std::string IlluminantNames();

struct SpectrumColour {
    bool ok = false;
    std::string error;  // why there is no colour
    XyzTriple XYZ = {};
};

// X = k sum S xbar (emission, k = 683.002 lm/W) or X = k sum S R xbar with k = 100 / sum S ybar
// (reflectance, transmittance; R as a fraction, or in percent with `percent`), Y and Z alike, over the
// grid in wavelength order.
// `v` the spectrum's values, `S` the illuminant's (not read for an emission).
SpectrumColour TristimulusOf(SpectrumKind kind, const Spectrum1nm& v, const Spectrum1nm& S, const Observer& observer,
                             bool percent);

// A reflector's or transmitter's white: the perfect one (R = 1) by the same sums, so that a perfect
// reflector's chromaticity is the white's to the bit.
SpectrumColour IlluminantWhite(const Spectrum1nm& illuminant, const Observer& observer);

// Faults of the values themselves (`wl` their wavelengths, for the messages): a value that is not
// finite is an error; values below zero are used as measured, with a warning where one lies below zero
// by more than 1 % of the largest value; a reflectance above 1.5 (150 with `percent`) a warning that
// it is probably in percent. Returns the error, or "" and sets `warning`.
std::string CheckValues(SpectrumKind kind, const double* wl, const double* values, std::size_t count, bool percent,
                        std::string& warning);

}  // namespace calcframe::colour
