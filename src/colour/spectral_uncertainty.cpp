#include "colour/spectral_uncertainty.h"

#include <algorithm>
#include <vector>

#include "generated/spectral_tables.h"

namespace calcframe::colour {

SpectralCovariance PropagateSpectrum(const SpectrumOptions& options, const SpectrumSetup& setup,
                                     const double* wavelengths, const double* u, double uCorrelated, std::size_t count,
                                     const XyzTriple& XYZ) {
    SpectralCovariance c;
    if (!(uCorrelated >= 0.0) || (u != nullptr && std::any_of(u, u + count, [](double v) { return !(v >= 0.0); }))) {
        c.error = "standard uncertainties are numbers of 0 or more";
        return c;
    }
    // The weight of each 1-nm point in X, Y and Z, as TristimulusOf sums them.
    const CmfSample* cmf = kObserverCmfs[options.observer->index];
    const bool emission = options.kind == SpectrumKind::Emission;
    double white = 0.0;
    for (int k = 0; k < kSpectrumSamples && !emission; ++k) white += setup.illuminant[k] * cmf[k].y;
    const double scale = emission ? kEmissionK : 100.0 / white / (options.percent ? 100.0 : 1.0);
    // Column j of the interpolation (the 1-nm spectrum of the unit vector e_j) gives dX/dv_j, dY/dv_j, dZ/dv_j.
    std::vector<double> unit(count, 0.0);
    Spectrum1nm column{};
    double XX = 0, YY = 0, ZZ = 0, XY = 0, XZ = 0, YZ = 0;
    for (std::size_t j = 0; j < count && u != nullptr; ++j) {
        unit[j] = 1.0;
        const Resampled r = ResampleTo1nm(wavelengths, unit.data(), count, column);
        unit[j] = 0.0;
        if (!r.ok) {
            c.error = r.error;
            return c;
        }
        double dx = 0, dy = 0, dz = 0;
        for (int k = 0; k < kSpectrumSamples; ++k) {
            const double w = emission ? column[k] : setup.illuminant[k] * column[k];
            dx += w * cmf[k].x;
            dy += w * cmf[k].y;
            dz += w * cmf[k].z;
        }
        dx *= scale, dy *= scale, dz *= scale;
        const double v = u[j] * u[j];
        XX += dx * dx * v, YY += dy * dy * v, ZZ += dz * dz * v;
        XY += dx * dy * v, XZ += dx * dz * v, YZ += dy * dz * v;
    }
    // The chromaticity of a spectrum does not change with its scale: only the uncorrelated part reaches
    // x, y (the Jacobian of x, y annihilates X, Y, Z; added, it would leave only rounding).
    c.xy = CovarianceOfXy(XYZ, {XX, YY, ZZ, XY, XZ, YZ});
    // A scale error common to all values scales X, Y and Z together: J v is X, Y, Z.
    const double s = uCorrelated * uCorrelated;
    c.XYZ = {XX + s * XYZ.X * XYZ.X, YY + s * XYZ.Y * XYZ.Y, ZZ + s * XYZ.Z * XYZ.Z,
             XY + s * XYZ.X * XYZ.Y, XZ + s * XYZ.X * XYZ.Z, YZ + s * XYZ.Y * XYZ.Z};
    c.ok = true;
    return c;
}

}  // namespace calcframe::colour
