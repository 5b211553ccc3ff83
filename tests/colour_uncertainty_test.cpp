// The first-order uncertainty of the dominant wavelength and purity against a large Monte Carlo through
// the plug-in, the cases where the first order is not trusted, the normal quantile, reproducibility.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include <random>
#include <string>

#include "client/linked_plugin.h"
#include "colour/observer.h"
#include "colour/bins.h"
#include "colour/regions.h"
#include "colour/spectral_uncertainty.h"
#include "colour/spectrum_result.h"
#include "colour/uncertainty.h"
#include "colour/white_text.h"

namespace calcframe::colour {
namespace {

client::Conditions Under(const char* white, int degrees) {
    client::Conditions c;
    c.observer = ObserverOfDegrees(degrees);
    std::string error;
    EXPECT_TRUE(ParseWhite(white, c, error)) << error;
    return c;
}

TEST(Uncertainty, FirstOrderAgreesWithAMonteCarloOfAMillionDraws) {
    const struct {
        Xy sample;
        const char* white;
        int degrees;
    } cases[] = {{{0.58, 0.41}, "E", 2},
                 {{0.45, 0.41}, "D65", 2},
                 {{0.20, 0.55}, "E", 2},
                 {{0.30, 0.20}, "E", 2},
                 {{0.58, 0.41}, "A", 10},
                 {{0.25, 0.45}, "D65", 10},
                 {{0.15, 0.10}, "D50", 2},
                 // Purple, 6.5 u across the ray from the white to the red end: the share beyond it (4e-11) moves
                 // u by under 1 %, so the first order holds (at 5.5 u the Monte Carlo is used).
                 {{0.50945, 0.29245}, "D65", 2}};
    for (const auto& c : cases) {
        const client::Conditions conditions = Under(c.white, c.degrees);
        const XyCovariance cov = {1e-6, 1e-6, 0.3e-6};  // u(x) = u(y) = 0.001, r = 0.3
        const Uncertainty gum = PropagateXy(client::LinkedPlugin(), conditions, c.sample, cov);
        UncertaintyOptions many;
        many.monteCarlo = true;
        many.relativeTolerance = 1e-4;  // runs to the most draws, a million
        const Uncertainty mc = PropagateXy(client::LinkedPlugin(), conditions, c.sample, cov, many);
        const std::string where = std::to_string(c.sample.x) + ", " + std::to_string(c.sample.y) + " " + c.white;
        ASSERT_TRUE(gum.ok && mc.ok) << where << gum.reason << mc.reason;
        EXPECT_EQ(gum.method, "gum") << where << ": " << gum.why;
        EXPECT_EQ(mc.draws, 1000000) << where;
        EXPECT_NEAR(gum.uWavelength / mc.uWavelength, 1.0, 0.05) << where;
        EXPECT_NEAR(gum.uPurity / mc.uPurity, 1.0, 0.05) << where;
        // The correlation is the second-order quantity: the purity's segment turns with every 1-nm point.
        EXPECT_NEAR(gum.r, mc.r, 0.1) << where;
        EXPECT_NEAR((gum.high - gum.low) / (mc.high - mc.low), 1.0, 0.06) << where;
    }
}

TEST(Uncertainty, TheFirstOrderIsNotTrustedWhereItBreaks) {
    const struct {
        Xy sample;
        const char* white;
        XyCovariance cov;
        const char* why;
        bool acrossKinds;
        bool stable;  // the adaptive Monte Carlo meets its tolerance of 1 % within a million draws
    } cases[] = {
        // A near-neutral sample: purity 0.3 %, and an ellipse that holds the white.
        {{0.3343, 0.3343}, "E", {1e-6, 1e-6, 0}, "reaches the white", true, true},
        // Near the purple line's direction from the white: dominant and complementary draws.
        {{0.534, 0.2995}, "E", {4e-6, 4e-6, 0}, "end of the locus or the purple line", true, true},
        // A white near the violet end, (0.32, 0.08): seen from it the locus turns back at 374-378 nm, so the
        // ray meets it three times and the wavelength jumps between them (the first order said 10 nm).
        {{0.189136, 0.012696}, "4,1,7.5", {1e-8, 1e-8, 0}, "doubles back", true, false},
        // Green at u = 0.01: the ellipse spans the locus' bend near 500 nm.
        {{0.07, 0.5}, "E", {1e-4, 1e-4, 0}, "bends", false, true},
        // Reddish near the white: the ellipse's directions span 600 nm to the red end, where the rate grows
        // tenfold. (The bend was once looked for in brackets behind the white; the first order said 6.7 nm.)
        // A few complementary draws, 1 100 nm off, dominate u: a million draws do not settle it to 1 %.
        {{0.37, 0.33}, "E", {1e-6, 1e-6, 0}, "bends", true, false},
        {{0.33, 0.33}, "D65", {1e-6, 1e-6, 0}, "bends", true, false},
        // 0.038 from white A at u = 0.005, r = 0.7: the white stays outside the ellipse, but the angle's rate
        // 1 / r doubles across it; the first order gave [491.29, 500.62] nm for the draws' [491.98, 502.14].
        {{0.41, 0.41}, "A", {2.5e-5, 2.5e-5, 1.75e-5}, "near the white for its uncertainty", false, true},
        // Purple samples whose ellipse stays clear of the locus' ends, but 0.46 % (red end, D65) and 0.43 %
        // (violet end, A, r = 0.4) of whose draws cross the ray to the end and turn dominant, 1 150 and
        // 960 nm off: the first order said u = 0.05 nm at the first, where the draws' own u is 80 nm.
        {{0.43, 0.31}, "D65", {2.5e-7, 2.5e-7, 0}, "across the direction of the locus's end", true, false},
        {{0.18, 0.01}, "A", {2.5e-7, 2.5e-7, 1e-7}, "across the direction of the locus's end", true, false},
    };
    for (const auto& c : cases) {
        const client::Conditions conditions = Under(c.white, 2);
        const Uncertainty u = PropagateXy(client::LinkedPlugin(), conditions, c.sample, c.cov);
        ASSERT_TRUE(u.ok) << u.reason;
        EXPECT_EQ(u.method, "monte-carlo") << c.why;
        EXPECT_NE(u.why.find(c.why), std::string::npos) << u.why;
        EXPECT_EQ(u.acrossKinds, c.acrossKinds) << c.why;
        EXPECT_EQ(u.stable, c.stable) << c.why;
        EXPECT_EQ(UncertaintyNote(u, {}).find("not stable") != std::string::npos, !c.stable) << c.why;
        // The adaptive run against a million draws of another seed, to twice its numerical tolerance (the
        // interval's ends, quantiles, hold it even where u, dominated by rare far draws, does not settle).
        UncertaintyOptions many;
        many.monteCarlo = true;
        many.relativeTolerance = 1e-4;
        many.seed = 7;
        const Uncertainty m = PropagateXy(client::LinkedPlugin(), conditions, c.sample, c.cov, many);
        ASSERT_TRUE(m.ok) << m.reason;
        EXPECT_EQ(m.draws, 1000000) << c.why;
        const double delta = 2 * 0.01 * m.uWavelength;
        EXPECT_NEAR(u.uWavelength, m.uWavelength, c.stable ? delta : 0.05 * m.uWavelength) << c.why;
        // The ends are quantiles: for the skewed near-white row, eight seeds' adaptive ends scatter by 0.8
        // of the tolerance and a million draws' by 0.3, so the two are held to three times it.
        EXPECT_NEAR(u.low, m.low, 1.5 * delta) << c.why;
        EXPECT_NEAR(u.high, m.high, 1.5 * delta) << c.why;
        EXPECT_NEAR(u.uPurity, m.uPurity, 2 * 0.01 * m.uPurity) << c.why;
    }
    EXPECT_FALSE(PropagateXy(client::LinkedPlugin(), Under("E", 2), {1.0 / 3, 1.0 / 3}, {1e-6, 1e-6, 0}).ok);
    EXPECT_FALSE(PropagateXy(client::LinkedPlugin(), Under("E", 2), {0.5, 0.4}, {1e-6, 1e-6, 2e-6}).ok);  // |r| > 1
}

TEST(Uncertainty, TheSameSeedGivesTheSameBits) {
    UncertaintyOptions o;
    o.monteCarlo = true;
    o.seed = 42;
    const client::Conditions c = Under("D65", 2);
    const Uncertainty a = PropagateXy(client::LinkedPlugin(), c, {0.58, 0.41}, {2.25e-6, 2.25e-6, 0}, o);
    const Uncertainty b = PropagateXy(client::LinkedPlugin(), c, {0.58, 0.41}, {2.25e-6, 2.25e-6, 0}, o);
    EXPECT_EQ(a.uWavelength, b.uWavelength);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.draws, b.draws);
    o.seed = 43;
    EXPECT_NE(PropagateXy(client::LinkedPlugin(), c, {0.58, 0.41}, {2.25e-6, 2.25e-6, 0}, o).uWavelength,
              a.uWavelength);
}

TEST(Uncertainty, NormalQuantileIsTheInverseOfTheNormalDistribution) {
    // Values of the standard normal quantile (Abramowitz and Stegun, 26.2; and by symmetry).
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-14);
    EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1e-15);
    EXPECT_NEAR(NormalQuantile(0.995), 2.575829303548901, 1e-13);
    EXPECT_NEAR(NormalQuantile(0.001), -3.090232306167814, 1e-12);
}

}  // namespace
}  // namespace calcframe::colour

namespace calcframe::colour {
namespace {

// Near a straight edge the probability inside is the normal integral of the margin over the spread
// across the edge: ECE red 0.0014142 inside its line x + y = 0.98, u(x) = u(y) = 0.001.
TEST(Uncertainty, ProbabilityInsideIsTheNormalIntegralByAStraightEdge) {
    const Region* red = FindRegion("ece-r48/red");
    ASSERT_NE(red, nullptr);
    for (const double margin : {0.0, 0.0005, 0.0014142135623730951, -0.001}) {
        const Xy p = {0.67 + margin / std::sqrt(2.0) - 0.001, 0.312 + margin / std::sqrt(2.0) - 0.001};
        const double m = (p.x + p.y - 0.98) / std::sqrt(2.0);
        const double expected = 0.5 * std::erfc(-m / 0.001 / std::sqrt(2.0));
        const RegionProbability got = ProbabilityInside(*red, p, {1e-6, 1e-6, 0.0}, 7);
        EXPECT_NEAR(got.pInside, expected, 0.005) << margin;
    }
    EXPECT_EQ(ProbabilityInside(*red, {0.69, 0.305}, {1e-8, 1e-8, 0}).decision, "conforming");
    EXPECT_EQ(ProbabilityInside(*red, {0.60, 0.30}, {1e-8, 1e-8, 0}).decision, "not conforming");
    EXPECT_EQ(ProbabilityInside(*red, {0.67, 0.31}, {1e-6, 1e-6, 0}).decision, "undecided");
}

// Near each kind of edge (the spectral locus, the purple line, the Planckian locus, a corner of two
// lines) p_inside against a Monte Carlo count of its own: std::normal_distribution, another seed; to 0.005.
TEST(Uncertainty, ProbabilityInsideAgreesWithAMonteCarloCountByEveryKindOfEdge) {
    const struct {
        const char* region;
        Xy sample;
        const char* nearestEdge;
    } cases[] = {{"ece-r48/amber", {0.580, 0.418}, "the spectral locus"},
                 {"ece-r48/red", {0.728, 0.2630}, "the purple line"},
                 {"faa-25.1397/white", {0.500, 0.406}, "y = y0 - 0.010"},
                 {"colreg-1972/green", {0.0285, 0.386}, "(0.028, 0.385) to (0.009, 0.723)"}};  // at a corner
    const double u = 0.001;
    for (const auto& c : cases) {
        const Region* region = FindRegion(c.region);
        ASSERT_NE(region, nullptr) << c.region;
        const Conformance at = ConformanceOf(*region, c.sample);
        EXPECT_EQ(at.nearestEdge, c.nearestEdge) << c.region;
        EXPECT_LT(std::fabs(at.marginXy), 2 * u) << c.region;
        const double p = ProbabilityInside(*region, c.sample, {u * u, u * u, 0.0}).pInside;
        std::mt19937_64 random(99);
        std::normal_distribution<double> normal;
        const int n = 100000;
        int in = 0;
        for (int i = 0; i < n; ++i) {
            const Xy d = {c.sample.x + u * normal(random), c.sample.y + u * normal(random)};
            in += ConformanceOf(*region, d).inside ? 1 : 0;
        }
        EXPECT_NEAR(p, static_cast<double>(in) / n, 0.005) << c.region;
        EXPECT_GT(p, 0.05) << c.region;  // near the edge, not a certainty either way
        EXPECT_LT(p, 0.995) << c.region;
    }
}

// p_bin against a Monte Carlo count of its own (std::normal_distribution, another seed, each draw's
// wavelength from the plug-in): a wavelength bin of a red LED near its long edge, an amber one, and an
// ellipse and a quadrangle bin of whites with their edges near the sample; to 0.005.
TEST(Uncertainty, ProbabilityInBinAgreesWithAMonteCarloCount) {
    BinTable wavelengths, ellipses, quadrangles;
    std::string error;
    ASSERT_TRUE(ParseBinTable("bin,wavelength_min,wavelength_max\nA2,590,595\nR1,615,625\n", wavelengths, error));
    ASSERT_TRUE(ParseBinTable("bin,x,y,a,b,angle\nW1,0.3127,0.329,0.004,0.002,58\n", ellipses, error));
    ASSERT_TRUE(
        ParseBinTable("bin,x1,y1,x2,y2,x3,y3,x4,y4\nQ1,0.30,0.30,0.32,0.30,0.32,0.34,0.30,0.34\n", quadrangles, error));
    const client::Conditions e = Under("E", 2);
    const struct {
        const BinTable* table;
        size_t bin;
        Xy sample;
        double u;
    } cases[] = {{&wavelengths, 1, {0.695, 0.304}, 0.002},
                 {&wavelengths, 0, {0.572, 0.418}, 0.003},
                 {&ellipses, 0, {0.3150, 0.3300}, 0.001},
                 {&quadrangles, 0, {0.3185, 0.3200}, 0.001}};
    for (const auto& c : cases) {
        const Bin& bin = c.table->bins[c.bin];
        const double p = ProbabilityInBin(client::LinkedPlugin(), e, *c.table, bin, c.sample,
                                          std::numeric_limits<double>::quiet_NaN(), {c.u * c.u, c.u * c.u, 0.0});
        std::mt19937_64 random(99);
        std::normal_distribution<double> normal;
        const int n = 100000;
        int in = 0;
        for (int i = 0; i < n; ++i) {
            const Xy d = {c.sample.x + c.u * normal(random), c.sample.y + c.u * normal(random)};
            double wl = std::numeric_limits<double>::quiet_NaN();
            if (c.table->kind == BinKind::Wavelength) {
                const YxyTriple t = {100, d.x, d.y};
                const ColorData data = {3, &t};
                DominantResult r;
                if (client::LinkedPlugin().absolute(1, 0, &data, nullptr, nullptr, &r) == 1 && r.sign > 0)
                    wl = r.wavelength;
                const bool inside = wl >= bin.lo && wl < bin.hi;
                in += inside ? 1 : 0;
            } else {
                in += AssignBin(*c.table, d, wl, std::numeric_limits<double>::quiet_NaN(), 0.0).bin == &bin ? 1 : 0;
            }
        }
        EXPECT_NEAR(p, static_cast<double>(in) / n, 0.005) << bin.name;
        EXPECT_GT(p, 0.05) << bin.name;  // near an edge, not a certainty either way
        EXPECT_LT(p, 0.995) << bin.name;
    }
}

}  // namespace
}  // namespace calcframe::colour

namespace calcframe::colour {
namespace {

// X = Y = Z = 1: dx/dX = 2/9, dx/dY = dx/dZ = -1/9, so var(x) = 6 u^2 / 81 for u(X) = u(Y) = u(Z) = u,
// and cov(x, y) = (2 (-1) + (-1) 2 + 1) u^2 / 81 = -3 u^2 / 81. A correlated case against draws in X, Y, Z.
TEST(Uncertainty, TristimulusCovarianceIsTheJacobians) {
    const XyCovariance equal = CovarianceOfXy({1, 1, 1}, {1e-4, 1e-4, 1e-4, 0, 0, 0});
    EXPECT_NEAR(equal.xx, 6e-4 / 81, 1e-18);
    EXPECT_NEAR(equal.yy, 6e-4 / 81, 1e-18);
    EXPECT_NEAR(equal.xy, -3e-4 / 81, 1e-18);
    const XyzTriple t = {41.24, 21.26, 1.93};
    const double u[3] = {0.4, 0.2, 0.05}, r[3] = {0.5, 0.2, -0.3};
    const XyzCovariance c = {u[0] * u[0],        u[1] * u[1],        u[2] * u[2],
                             r[0] * u[0] * u[1], r[1] * u[0] * u[2], r[2] * u[1] * u[2]};
    const XyCovariance got = CovarianceOfXy(t, c);
    // Draws of (X, Y, Z) by the Cholesky factor of the covariance, through x = X / S, y = Y / S.
    const double l11 = u[0], l21 = c.XY / l11, l22 = std::sqrt(c.YY - l21 * l21), l31 = c.XZ / l11,
                 l32 = (c.YZ - l31 * l21) / l22, l33 = std::sqrt(c.ZZ - l31 * l31 - l32 * l32);
    std::mt19937_64 g(3);
    std::normal_distribution<double> n;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int draws = 400000;
    for (int i = 0; i < draws; ++i) {
        const double z1 = n(g), z2 = n(g), z3 = n(g);
        const double X = t.X + l11 * z1, Y = t.Y + l21 * z1 + l22 * z2, Z = t.Z + l31 * z1 + l32 * z2 + l33 * z3;
        const double x = X / (X + Y + Z), y = Y / (X + Y + Z);
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    const double mx = sx / draws, my = sy / draws;
    EXPECT_NEAR(got.xx / (sxx / draws - mx * mx), 1.0, 0.02);
    EXPECT_NEAR(got.yy / (syy / draws - my * my), 1.0, 0.02);
    EXPECT_NEAR(got.xy / (sxy / draws - mx * my), 1.0, 0.03);
}

// The spread of X, Y and x, y of many spectra drawn about the measured values (each value with its own
// normal error, and one scale error common to all), each computed as a measured spectrum is.
struct Spread {
    double uY = 0, ux = 0, uy = 0, r = 0;
};

Spread SpreadOfDraws(const SpectrumOptions& options, const SpectrumSetup& setup, const std::vector<double>& nm,
                     const std::vector<double>& values, const std::vector<double>& u, double uCorrelated, int draws) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    std::vector<double> drawn(values.size()), Ys, xs, ys;
    for (int n = 0; n < draws; ++n) {
        const double scale = 1.0 + uCorrelated * normal(random);
        for (size_t j = 0; j < values.size(); ++j) drawn[j] = scale * (values[j] + u[j] * normal(random));
        const SpectrumResult r =
            ComputeSpectrum(client::LinkedPlugin(), options, setup, nm.data(), drawn.data(), nm.size());
        EXPECT_TRUE(r.computed) << r.error;
        Ys.push_back(r.XYZ.Y), xs.push_back(r.xy.x), ys.push_back(r.xy.y);
    }
    // Two passes: the mean, then the deviations from it (one pass would cancel away a small spread).
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (const double e : v) sum += e;
        return sum / static_cast<double>(v.size());
    };
    const auto covariance = [&](const std::vector<double>& a, const std::vector<double>& b) {
        const double ma = mean(a), mb = mean(b);
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - ma) * (b[i] - mb);
        return sum / static_cast<double>(a.size() - 1);
    };
    Spread out;
    out.uY = std::sqrt(covariance(Ys, Ys));
    out.ux = std::sqrt(covariance(xs, xs));
    out.uy = std::sqrt(covariance(ys, ys));
    out.r = covariance(xs, ys) / (out.ux * out.uy);
    return out;
}

// Spectral propagation against a Monte Carlo over the spectrum's values: an LED measured every 5 nm
// (Sprague), a glass on an uneven grid (linear) under A, uncorrelated, fully correlated and both.
TEST(Uncertainty, SpectralPropagationAgreesWithAMonteCarloOverTheValues) {
    struct Case {
        const char* name;
        SpectrumKind kind;
        std::vector<double> nm;
        std::function<double(double)> curve;
        double relative, correlated;
    };
    std::vector<double> every5, uneven;
    for (int nm = 380; nm <= 780; nm += 5) every5.push_back(nm);
    for (double nm = 380; nm <= 780; nm += (nm < 550 ? 10 : 4)) uneven.push_back(nm);
    const auto led = [](double nm) { return 0.002 + std::exp(-0.5 * std::pow((nm - 595.0) / 7.0, 2.0)); };
    const auto glass = [](double nm) { return 0.05 + 0.9 / (1.0 + std::exp(-(nm - 560.0) / 12.0)); };
    const Case cases[] = {
        {"LED, uncorrelated", SpectrumKind::Emission, every5, led, 0.02, 0.0},
        {"LED, both", SpectrumKind::Emission, every5, led, 0.02, 0.03},
        {"glass, uncorrelated", SpectrumKind::Transmittance, uneven, glass, 0.01, 0.0},
        {"glass, fully correlated", SpectrumKind::Transmittance, uneven, glass, 0.0, 0.02},
    };
    for (const Case& c : cases) {
        SpectrumOptions options;
        options.kind = c.kind;
        options.illuminant = "A";
        SpectrumSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareSpectra(options, nullptr, setup, error)) << error;
        std::vector<double> values, u;
        for (const double nm : c.nm) values.push_back(c.curve(nm)), u.push_back(c.relative * c.curve(nm));
        const SpectrumResult mean =
            ComputeSpectrum(client::LinkedPlugin(), options, setup, c.nm.data(), values.data(), c.nm.size());
        ASSERT_TRUE(mean.computed) << mean.error;
        const SpectralCovariance p =
            PropagateSpectrum(options, setup, c.nm.data(), u.data(), c.correlated, c.nm.size(), mean.XYZ);
        ASSERT_TRUE(p.ok) << p.error;
        const Spread mc = SpreadOfDraws(options, setup, c.nm, values, u, c.correlated, 40000);
        EXPECT_NEAR(std::sqrt(p.XYZ.YY) / mc.uY, 1.0, 0.02) << c.name;
        if (c.relative > 0) {
            EXPECT_NEAR(std::sqrt(p.xy.xx) / mc.ux, 1.0, 0.02) << c.name;
            EXPECT_NEAR(std::sqrt(p.xy.yy) / mc.uy, 1.0, 0.02) << c.name;
            EXPECT_NEAR(p.xy.xy / std::sqrt(p.xy.xx * p.xy.yy), mc.r, 0.02) << c.name;
        } else {  // a common scale leaves the chromaticity as it is: no uncertainty of x, y at all
            EXPECT_LT(std::sqrt(p.xy.xx) + std::sqrt(p.xy.yy), 1e-15) << c.name;
            EXPECT_LT(mc.ux + mc.uy, 1e-12) << c.name;
        }
    }
}

}  // namespace
}  // namespace calcframe::colour
