// The uncertainty of a dominant wavelength and purity from that of the chromaticity (docs/uncertainty.md):
// GUM first order (JCGM 100) from the ray-locus geometry, and Monte Carlo (JCGM 101, adaptive) through
// CalcFrame_Absolute itself where the first order cannot be trusted, or always when asked.
#pragma once

#include <cstdint>
#include <string>

#include "client/conditions.h"
#include "client/plugin_loader.h"

namespace calcframe::colour {

struct XyCovariance {
    double xx = 0, yy = 0, xy = 0;  // u(x)^2, u(y)^2, r(x, y) u(x) u(y)
};

struct XyzCovariance {
    double XX = 0, YY = 0, ZZ = 0, XY = 0, XZ = 0, YZ = 0;  // variances and covariances of X, Y, Z
};

// The covariance of (x, y) = (X, Y) / (X + Y + Z) from that of (X, Y, Z), by the Jacobian
// J = [[Y + Z, -X, -X], [-Y, X + Z, -Y]] / S^2, S = X + Y + Z: J Sigma J^T.
XyCovariance CovarianceOfXy(const XyzTriple& t, const XyzCovariance& c);

struct UncertaintyOptions {
    double coverage = 0.95;  // the coverage probability of the interval
    bool monteCarlo = false;  // Monte Carlo whatever the first order says
    std::uint64_t seed = 1;  // the draws' seed: the same seed, the same result
    double relativeTolerance = 0.01;  // Monte Carlo stops when u and the interval's ends are this stable
};

struct Uncertainty {
    bool ok = false;
    std::string reason;  // why there is none (no result at the sample)
    std::string method;  // "gum" or "monte-carlo"
    std::string why;  // why the first order was not trusted ("" for gum)
    double uWavelength = 0;  // standard uncertainties: nm, %
    double uPurity = 0;
    double r = 0;  // their correlation
    double low = 0, high = 0;  // the coverage interval of the signed wavelength, nm
    bool acrossKinds = false;  // the draws give dominant and complementary wavelengths (u spans both)
    long long draws = 0;  // Monte Carlo draws made
    bool stable = true;  // Monte Carlo met its tolerance within the most draws (false: u and the ends are rough)
    double failedShare = 0;  // the share of the draws the plug-in gave no result for
};

// The uncertainty of the result at `sample` under the conditions.
Uncertainty PropagateXy(const client::PluginExports& plugin, const client::Conditions& conditions, Xy sample,
                        const XyCovariance& covariance, const UncertaintyOptions& options = {});

// Why the first order was not used ("" for gum) and, where the Monte Carlo ran out of draws before its
// tolerance, that its u and interval are rough: the note every front end shows.
std::string UncertaintyNote(const Uncertainty& u, const UncertaintyOptions& options);

struct RegionProbability {
    double pInside = 0;  // the share of draws from the sample's distribution inside the region
    std::string decision;  // "conforming" (pInside >= 0.95), "not conforming" (<= 0.05) or "undecided"
};

// The probability that a chromaticity of that mean and covariance lies in the region, from `draws`
// seeded normal draws, and the guard-banded decision (docs/uncertainty.md).
RegionProbability ProbabilityInside(const struct Region& region, Xy sample, const XyCovariance& covariance,
                                    std::uint64_t seed = 1, long long draws = 200000);

// The probability that a chromaticity of that mean and covariance lands in `bin` (the bin AssignBin gives
// each draw, from the same seeded draws as ProbabilityInside): for wavelength bins each draw's dominant
// wavelength comes from CalcFrame_Absolute under `conditions`, its Y taken as given (`Y`).
double ProbabilityInBin(const client::PluginExports& plugin, const client::Conditions& conditions,
                        const struct BinTable& table, const struct Bin& bin, Xy sample, double Y,
                        const XyCovariance& covariance, std::uint64_t seed = 1, long long draws = 200000);

// The standard normal quantile of p (0 < p < 1), by Acklam's rational approximation refined by one
// Halley step (relative error below 1e-15).
double NormalQuantile(double p);

}  // namespace calcframe::colour
