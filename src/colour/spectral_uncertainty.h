// The uncertainty of a spectrum's tristimulus values and chromaticity from that of its values
// (docs/uncertainty.md, "From a spectrum"): the interpolation to 1 nm and the sums are linear in the
// values, so the sensitivity of X, Y, Z to each measured value is exact, and the covariance of
// X, Y, Z is J Sigma J^T for Sigma = diag(u_j^2) + u_c^2 v v^T.
#pragma once

#include <cstddef>
#include <string>

#include "colour/spectrum_result.h"
#include "colour/uncertainty.h"

namespace calcframe::colour {

struct SpectralCovariance {
    bool ok = false;
    std::string error;  // why there is none
    XyzCovariance XYZ;
    XyCovariance xy;
};

// The covariance of the spectrum's X, Y, Z and x, y (`XYZ` its tristimulus values, as ComputeSpectrum
// gave them) from `u` (each value's absolute standard uncertainty, uncorrelated between wavelengths;
// null for none) and `uCorrelated` (a relative standard uncertainty common to all values: a scale error).
SpectralCovariance PropagateSpectrum(const SpectrumOptions& options, const SpectrumSetup& setup,
                                     const double* wavelengths, const double* u, double uCorrelated, std::size_t count,
                                     const XyzTriple& XYZ);

}  // namespace calcframe::colour
