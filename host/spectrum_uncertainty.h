// spectrum --u-relative / --u-correlated: each spectrum's uncertainty, propagated from its values to
// X, Y, Z and x, y (colour::PropagateSpectrum) and on to the result (colour::PropagateXy), as columns
// and as a JSON member.
#pragma once

#include <cstddef>
#include <string>

#include "colour/regions.h"
#include "colour/spectral_uncertainty.h"
#include "json_object.h"

namespace calcframe::host {

struct SpectrumUncertaintyOptions {
    bool on = false;
    double relative = 0.0;  // each value's relative standard uncertainty, uncorrelated between wavelengths
    double correlated = 0.0;  // a relative standard uncertainty common to all values
    colour::UncertaintyOptions result;  // coverage, Monte Carlo
};

struct SpectrumUncertainty {
    bool ok = false;
    std::string reason;  // why there is none
    colour::SpectralCovariance cov;
    colour::Uncertainty u;
    bool hasProbability = false;
    colour::RegionProbability p;
};

SpectrumUncertainty UncertaintyOfSpectrum(const client::PluginExports& plugin, const colour::SpectrumOptions& options,
                                          const colour::SpectrumSetup& setup, const double* wavelengths,
                                          const double* values, std::size_t count, const colour::SpectrumResult& r,
                                          const SpectrumUncertaintyOptions& u, const colour::Region* region);

// u_x, u_y, r_xy, u_Y, u_wavelength, u_purity, r_wavelength_purity, wavelength_low, wavelength_high,
// u_method and, with a region, p_inside, decision: in the header each followed by the delimiter, in a
// row each preceded by it.
std::string SpectrumUncertaintyHeader(char d, bool region);
void AppendSpectrumUncertainty(std::string& csv, char d, bool comma, const SpectrumUncertainty& s, bool region);
void AddSpectrumUncertainty(JsonObject& o, const SpectrumUncertainty& s, double coverage);

}  // namespace calcframe::host
