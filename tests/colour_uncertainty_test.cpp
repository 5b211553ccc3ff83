// The first-order uncertainty of the dominant wavelength and purity against a large Monte Carlo through
// the plug-in, the cases where the first order is not trusted, the normal quantile, reproducibility.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/linked_plugin.h"
#include "colour/observer.h"
#include "colour/regions.h"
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
    } cases[] = {{{0.58, 0.41}, "E", 2},  {{0.45, 0.41}, "D65", 2},  {{0.20, 0.55}, "E", 2},  {{0.30, 0.20}, "E", 2},
                 {{0.58, 0.41}, "A", 10}, {{0.25, 0.45}, "D65", 10}, {{0.15, 0.10}, "D50", 2}};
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
        XyCovariance cov;
        const char* why;
        bool acrossKinds;
    } cases[] = {
        // A near-neutral sample: purity 0.3 %, and an ellipse that holds the white.
        {{0.3343, 0.3343}, {1e-6, 1e-6, 0}, "reaches the white", true},
        // Near the purple line's direction from the white: dominant and complementary draws.
        {{0.534, 0.2995}, {4e-6, 4e-6, 0}, "end of the locus or the purple line", true},
    };
    for (const auto& c : cases) {
        const Uncertainty u = PropagateXy(client::LinkedPlugin(), Under("E", 2), c.sample, c.cov);
        ASSERT_TRUE(u.ok) << u.reason;
        EXPECT_EQ(u.method, "monte-carlo") << c.why;
        EXPECT_NE(u.why.find(c.why), std::string::npos) << u.why;
        EXPECT_EQ(u.acrossKinds, c.acrossKinds) << c.why;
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

}  // namespace
}  // namespace calcframe::colour
