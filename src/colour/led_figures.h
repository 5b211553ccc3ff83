// The figures LED datasheets give for an emission spectrum (docs/spectra.md, "LED figures"): the peak
// wavelength, the centroid wavelength and the full width at half maximum of the main peak, on the
// spectrum's 1-nm grid within its measured range.
#pragma once

#include <string>

#include "colour/spectrum.h"

namespace calcframe::colour {

struct LedFigures {
    bool ok = false;  // false: `reason` says why there are none
    std::string reason;
    double peak = 0.0;  // nm, the grid point of the largest value (the shortest wavelength of a tie)
    double centroid = 0.0;  // nm, sum(lambda S) / sum(S), each sum in wavelength order
    bool hasFwhm = false;  // false: the main peak stays above half its height to an end (`reason` says so)
    double fwhm = 0.0;  // nm, between the half-height crossings, linear between 1-nm points
};

// The figures of `grid` over its points from `first` to `last` nm (the measured range, within 360-830).
LedFigures LedFiguresOf(const Spectrum1nm& grid, double first, double last);

}  // namespace calcframe::colour
