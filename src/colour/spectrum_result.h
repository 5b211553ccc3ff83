// A spectrum's result as every front end gives it: the tristimulus values and chromaticity by the
// method of docs/spectra.md, then the plug-in's dominant wavelength under the spectrum's white.
#pragma once

#include <cstddef>
#include <string>

#include "client/conditions.h"
#include "colour/led_figures.h"
#include "colour/spectrum.h"

namespace calcframe::colour {

struct SpectrumOptions {
    SpectrumKind kind = SpectrumKind::Emission;
    std::string illuminant = "D65";  // for reflectance and transmittance
    const Observer* observer = &kDefaultObserver;
    bool percent = false;  // reflectance or transmittance values in percent
    bool led = false;  // an emission's LED figures too
};

// What the spectra of one run share: the illuminant on the 1-nm grid and the white the results are for.
struct SpectrumSetup {
    Spectrum1nm illuminant{};
    client::Conditions conditions;  // E for emission, else the illuminant's own white; or the white given
};

// The setup for `options`; `white` (when not null) replaces the white the kind implies. False with
// the reason in `error` (an unknown illuminant).
bool PrepareSpectra(const SpectrumOptions& options, const client::Conditions* white, SpectrumSetup& setup,
                    std::string& error);

// The same with the user's own illuminant, a measured spectrum (`count` wavelengths in nm and their
// relative powers) brought to the 1-nm grid by the rule for samples (ResampleTo1nm), named `name`; its
// white is its own by the same sums. False with the reason for a spectrum that is not one (the
// sample's faults, or no power the eye sees).
bool PrepareSpectraWithIlluminant(const SpectrumOptions& options, const double* wavelengths, const double* powers,
                                  std::size_t count, const std::string& name, const client::Conditions* white,
                                  SpectrumSetup& setup, std::string& error);

struct SpectrumResult {
    bool computed = false;  // false: the spectrum itself is at fault (`error` says how), no XYZ
    std::string error;
    std::string warning;  // about the spectrum (a short grid, values probably in percent); "" if none
    XyzTriple XYZ = {};
    Xy xy = {kInvalid, kInvalid};
    client::AbsoluteOutcome outcome = {0, {kInvalid, kInvalid, kInvalid}};  // CalcFrame_Absolute's for xy
    LedFigures led;  // with options.led, of the spectrum on its 1-nm grid
};

SpectrumResult ComputeSpectrum(const client::PluginExports& plugin, const SpectrumOptions& options,
                               const SpectrumSetup& setup, const double* wavelengths, const double* values,
                               std::size_t count);

}  // namespace calcframe::colour
