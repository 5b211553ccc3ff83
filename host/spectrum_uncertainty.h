// spectrum --u-relative / --u-correlated: each spectrum's uncertainty, propagated from its values to
// X, Y, Z and x, y (colour::PropagateSpectrum) and on to the result (colour::PropagateXy), as columns
// and as a JSON member.
#pragma once

#include <cstddef>
#include <string>

#include "colour/regions.h"
#include "colour/spectral_uncertainty.h"
#include "json_object.h"
#include "spectrum_table.h"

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
    std::string note;  // colour::UncertaintyNote's
    bool hasProbability = false;
    colour::RegionProbability p;
};

// `measured` (null for none): the spectrum's own column of standard uncertainties (--u-columns), joined
// in quadrature with the relative part: u_j^2 = measured_j^2 + (relative v_j)^2.
SpectrumUncertainty UncertaintyOfSpectrum(const client::PluginExports& plugin, const colour::SpectrumOptions& options,
                                          const colour::SpectrumSetup& setup, const double* wavelengths,
                                          const double* values, const double* measured, std::size_t count,
                                          const colour::SpectrumResult& r, const SpectrumUncertaintyOptions& u,
                                          const colour::Region* region);

// With --u-columns: takes the spectra named u(NAME) out of `table`, as the standard uncertainties of
// spectrum NAME, into `measured` (one per remaining spectrum, empty for one without); false with the
// reason for a u(NAME) whose NAME is no spectrum, or given twice. `said` lists what was read, for stderr.
bool TakeUncertaintyColumns(SpectrumTable& table, std::vector<std::vector<double>>& measured, std::string& said,
                            std::string& error);

// u_x, u_y, r_xy, u_Y, u_wavelength, u_purity, r_wavelength_purity, wavelength_low, wavelength_high,
// u_method and, with a region, p_inside, decision: in the header each followed by the delimiter, in a
// row each preceded by it.
std::string SpectrumUncertaintyHeader(char d, bool region);
void AppendSpectrumUncertainty(std::string& csv, char d, bool comma, const SpectrumUncertainty& s, bool region);
void AddSpectrumUncertainty(JsonObject& o, const SpectrumUncertainty& s, double coverage);

}  // namespace calcframe::host
