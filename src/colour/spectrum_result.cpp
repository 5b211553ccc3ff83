/*
 * Turns a measured spectrum into XYZ, x, y and the plug-in's answer for that point. One of the two
 * Prepare functions must fill a SpectrumSetup first; ComputeSpectrum only reads it, so one setup
 * serves many spectra. Both take their white from WhiteOf. Bad input comes back as text in
 * `error`, not as an exception thrown here.
 */
#include "colour/spectrum_result.h"

#include "colour/white_text.h"

#include <algorithm>

#include "locus/chromaticity.h"

namespace calcframe::colour {

namespace {

// The white of the setup's illuminant (already on the grid), or the one given.
bool WhiteOf(const SpectrumOptions& options, const std::string& name, const client::Conditions* white,
             SpectrumSetup& setup, std::string& error) {
    if (white != nullptr) {
        setup.conditions = *white;
    } else if (options.kind == SpectrumKind::Emission) {
        setup.conditions = client::Conditions{};  // the plug-in's equal-energy white
    } else {
        const SpectrumColour w = IlluminantWhite(setup.illuminant, *options.observer);
        const double xyz[3] = {w.XYZ.X, w.XYZ.Y, w.XYZ.Z};
        if (!w.ok || !WhiteFromNumbers(xyz, 3, name, setup.conditions, error)) {
            // A failed sum skips WhiteFromNumbers, so an empty `error` is filled from w.error; a
            // reason already written is kept.
            if (error.empty()) error = "illuminant " + name + " has no white: " + w.error;
            return false;
        }
    }
    // Set last because the branches above replace or fill the conditions as a whole; a given
    // white's own observer gives way to the options'.
    setup.conditions.observer = options.observer;
    return true;
}

}  // namespace

bool PrepareSpectra(const SpectrumOptions& options, const client::Conditions* white, SpectrumSetup& setup,
                    std::string& error) {
    // Runs for every kind, so an unknown name fails even for an emission or with a white given.
    if (!IlluminantSpectrum(options.illuminant, setup.illuminant, error)) return false;
    return WhiteOf(options, CanonicalIlluminant(options.illuminant), white, setup, error);
}

bool PrepareSpectraWithIlluminant(const SpectrumOptions& options, const double* wavelengths, const double* powers,
                                  std::size_t count, const std::string& name, const client::Conditions* white,
                                  SpectrumSetup& setup, std::string& error) {
    std::string warning;
    error = CheckValues(SpectrumKind::Emission, wavelengths, powers, count, false, warning);
    // The value check comes first: its error leaves `r` at the default, not ok, and is the one
    // reported.
    const Resampled r = error.empty() ? ResampleTo1nm(wavelengths, powers, count, setup.illuminant) : Resampled{};
    if (!error.empty() || !r.ok) {
        error = "the illuminant " + name + ": " + (error.empty() ? r.error : error);
        return false;
    }
    return WhiteOf(options, name, white, setup, error);
}

// `options` should have the kind and observer the setup was prepared with, as its white depends on
// both.
SpectrumResult ComputeSpectrum(const client::PluginExports& plugin, const SpectrumOptions& options,
                               const SpectrumSetup& setup, const double* wavelengths, const double* values,
                               std::size_t count) {
    SpectrumResult r;
    std::string valueWarning;
    r.error = CheckValues(options.kind, wavelengths, values, count, options.percent, valueWarning);
    if (!r.error.empty()) return r;
    Spectrum1nm grid{};
    const Resampled resampled = ResampleTo1nm(wavelengths, values, count, grid);
    if (!resampled.ok) {
        r.error = resampled.error;
        return r;
    }
    r.warning = resampled.warning;
    if (!valueWarning.empty()) r.warning += (r.warning.empty() ? "" : "; ") + valueWarning;
    const SpectrumColour c = TristimulusOf(options.kind, grid, setup.illuminant, *options.observer, options.percent);
    if (!c.ok) {
        r.error = c.error;
        return r;
    }
    // Set before the plug-in call, so a plug-in failure shows only in `outcome`, and XYZ and xy
    // stand.
    r.computed = true;
    // The wavelengths may fall, so the measured range is ordered here: 780 to 380 nm gives 380,
    // 780.
    if (options.led)
        r.led = LedFiguresOf(grid, std::min(wavelengths[0], wavelengths[count - 1]),
                             std::max(wavelengths[0], wavelengths[count - 1]));
    r.XYZ = c.XYZ;
    ChromaticityOf(r.XYZ, r.xy);
    r.outcome = client::CallAbsolute(plugin, setup.conditions, r.xy.x, r.xy.y);
    return r;
}

}  // namespace calcframe::colour
