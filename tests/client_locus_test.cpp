// The client's geometry beyond the exports: the locus points and colorimetric purity of a result, and
// the inverse for any white, each held to the plug-in's own calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "client/conditions.h"
#include "client/invert_white.h"
#include "client/linked_plugin.h"
#include "client/locus_points.h"
#include "client/observer.h"
#include "client/white_points.h"

namespace calcframe::client {
namespace {

const PluginExports& Plugin() { return LinkedPlugin(); }

Conditions Under(const WhitePoint& w) {
    Conditions c;
    c.observerDegrees = w.observerDegrees;
    c.whiteSelect = 1;
    c.white = c.givenWhite = w.xyz;
    c.whiteName = w.name;
    return c;
}

// For white E the locus point of a result is CalcFrame_Invert's point at purity 100 (to rounding: the
// inverse goes through the hue angle, the locus point through the sample's direction), and the
// purple-line point is the sample scaled to purity 100.
TEST(LocusPoints, ForWhiteEAreTheInversesPointsAtFullPurity) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> xs(0.05, 0.7), ys(0.02, 0.8);
    int complementary = 0;
    for (const int degrees : {2, 10}) {
        Conditions c;
        c.observerDegrees = degrees;
        for (int n = 0; n < 20000; ++n) {
            const double x = xs(random), y = ys(random);
            const AbsoluteOutcome o = CallAbsolute(Plugin(), c, x, y);
            if (o.status != kStatusSuccess || o.result.purity > 100.0) continue;  // inside the locus
            const LocusPoints p = LocusPointsOf(degrees, WhiteChromaticity(c), {x, y}, o.status, o.result);
            const double input[2] = {std::fabs(o.result.wavelength), 100.0};
            double full[2];
            ASSERT_EQ(Plugin().invert(ObserverCode(degrees), 0, input, full), kStatusSuccess);
            EXPECT_NEAR(p.locus.x, full[0], 1e-12) << x << " " << y;
            EXPECT_NEAR(p.locus.y, full[1], 1e-12) << x << " " << y;
            if (o.result.sign < 0) {
                ++complementary;
                const double f = 100.0 / o.result.purity;
                EXPECT_NEAR(p.purple.x, 1.0 / 3 + (x - 1.0 / 3) * f, 1e-12);
                EXPECT_NEAR(p.purple.y, 1.0 / 3 + (y - 1.0 / 3) * f, 1e-12);
                EXPECT_DOUBLE_EQ(p.colorimetricPurity, o.result.purity * p.purple.y / y);
            } else {
                EXPECT_TRUE(std::isnan(p.purple.x));
                EXPECT_DOUBLE_EQ(p.colorimetricPurity, o.result.purity * p.locus.y / y);
            }
        }
    }
    EXPECT_GT(complementary, 1000);
}

// Colorimetric purity by CIE 015 on worked cases: at the white's own y it is the excitation purity, on
// the locus 100 %, and it stays NaN without a result.
TEST(LocusPoints, ColorimetricPurityFollowsTheFormula) {
    Conditions e;
    // A spectral point: purity 100, and y_d = y.
    const double input[2] = {550.0, 100.0};
    double p550[2];
    ASSERT_EQ(Plugin().invert(ObserverCode(2), 0, input, p550), kStatusSuccess);
    AbsoluteOutcome o = CallAbsolute(Plugin(), e, p550[0], p550[1]);
    LocusPoints p = LocusPointsOf(2, WhiteChromaticity(e), {p550[0], p550[1]}, o.status, o.result);
    EXPECT_NEAR(p.colorimetricPurity, 100.0, 1e-9);
    // Halfway from E to 550 nm: p_e = 50, p_c = 50 * y_550 / y.
    const double half[2] = {(p550[0] + 1.0 / 3) / 2, (p550[1] + 1.0 / 3) / 2};
    o = CallAbsolute(Plugin(), e, half[0], half[1]);
    p = LocusPointsOf(2, WhiteChromaticity(e), {half[0], half[1]}, o.status, o.result);
    EXPECT_NEAR(o.result.purity, 50.0, 1e-9);
    EXPECT_NEAR(p.colorimetricPurity, 50.0 * p550[1] / half[1], 1e-9);
    // No result: NaN.
    o = CallAbsolute(Plugin(), e, 1.0 / 3, 1.0 / 3);
    p = LocusPointsOf(2, WhiteChromaticity(e), {1.0 / 3, 1.0 / 3}, o.status, o.result);
    EXPECT_TRUE(std::isnan(p.colorimetricPurity) && std::isnan(p.locus.x) && std::isnan(p.purple.y));
}

// A white outside the locus can give any wavelength, 6402.76 nm or 7.7e10 nm (found by the batch
// fuzzer through --locus): the last chord, extended, and never a wavelength cast beyond int.
TEST(LocusPoints, AWavelengthFarBeyondTheLocusTakesTheLastChord) {
    Conditions odd;
    std::string error;
    ASSERT_TRUE(ParseWhite("30,10,60", odd, error)) << error;
    const AbsoluteOutcome o = CallAbsolute(Plugin(), odd, 0.8, 0.15);
    ASSERT_EQ(o.status, kStatusSuccess);
    EXPECT_GT(o.result.wavelength, 6000.0);
    const LocusPoints p = LocusPointsOf(2, WhiteChromaticity(odd), {0.8, 0.15}, o.status, o.result);
    EXPECT_TRUE(std::isfinite(p.locus.x) && std::isfinite(p.colorimetricPurity));
    for (const double nm : {7.7375e10, 1e300, -1e300}) {
        const DominantResult far = {nm, 50.0, nm < 0 ? -1.0 : 1.0};
        const LocusPoints q = LocusPointsOf(10, WhiteChromaticity(odd), {0.8, 0.15}, kStatusSuccess, far);
        EXPECT_FALSE(std::isinf(q.locus.x)) << nm;
    }
}

// The inverse under every white of the table, both observers: through CalcFrame_Absolute back to the
// wavelength (1e-9 nm) and the purity (1e-9 %), dominant and complementary; out of range as the plug-in.
// (Not at the locus's two ends: their directions bound the purple sector, and one unit in the last
// place decides on which side a point there falls, for CalcFrame_Invert's points too.)
TEST(InvertUnder, EveryWhitesRoundTrip) {
    long trips = 0, complementary = 0;
    for (const WhitePoint* w = WhitePointsBegin(); w != WhitePointsEnd(); ++w) {
        const Conditions c = Under(*w);
        const double last = LastWavelength(w->observerDegrees);
        for (double nm = 360.01; nm < last; nm += 0.37) {
            for (const double purity : {3.0, 50.0, 100.0, 120.0}) {
                for (const double sign : {1.0, -1.0}) {
                    const InverseOutcome inv = InvertUnder(Plugin(), c, sign * nm, purity);
                    if (sign > 0) {
                        ASSERT_EQ(inv.status, kStatusSuccess) << w->name << " " << nm << " " << purity;
                    } else if (inv.status != kStatusSuccess) {
                        EXPECT_EQ(inv.status, -1);
                        continue;  // outside the white's purple band
                    }
                    const AbsoluteOutcome o = CallAbsolute(Plugin(), c, inv.point.x, inv.point.y);
                    ASSERT_EQ(o.status, kStatusSuccess) << w->name << " " << sign * nm << " " << purity;
                    // Near the white a wavelength is worth less: at 3 % of the way to the red end, one unit in
                    // the last place of the point's direction is a few 1e-10 nm.
                    EXPECT_NEAR(o.result.wavelength, sign * nm, purity < 50 ? 1e-8 : 1e-9) << w->name << " " << purity;
                    EXPECT_NEAR(o.result.purity, purity, 1e-9) << w->name << " " << sign * nm;
                    ++trips;
                    complementary += sign < 0;
                }
            }
        }
    }
    EXPECT_GT(complementary, 2000);
    std::printf("round trips: %ld, %ld complementary\n", trips, complementary);
    // The plug-in's ranges and its white itself at purity 0.
    const Conditions d65 = Under(*FindWhitePoint("D65", 2));
    for (const auto& [nm, purity] : {std::pair{359.9999, 10.0}, {699.0001, 10.0}, {550.0, 120.0001}, {550.0, -1e-4},
                                     {-0.0, 10.0}, {NAN, 10.0}, {550.0, NAN}}) {
        EXPECT_EQ(InvertUnder(Plugin(), d65, nm, purity).status, -1) << nm << " " << purity;
    }
    const InverseOutcome zero = InvertUnder(Plugin(), d65, -600.0, 0.0);
    EXPECT_EQ(zero.status, kStatusSuccess);
    EXPECT_EQ(zero.point.x, WhiteChromaticity(d65).x);
    EXPECT_EQ(zero.point.y, WhiteChromaticity(d65).y);
    EXPECT_EQ(InvertUnder(Plugin(), d65, -600.0, 30.0).status, -1) << "600 nm has no complementary point";
}

// White E through the search (whiteSelect 1, (100, 100, 100)) lands where CalcFrame_Invert does.
TEST(InvertUnder, FindsThePluginsPointsForWhiteE) {
    Conditions e;
    Conditions searched = e;
    searched.whiteSelect = 1;
    for (double nm = 360.0; nm <= 699.0; nm += 1.13) {
        for (const double signed_nm : {nm, -nm}) {
            const InverseOutcome plugin = InvertUnder(Plugin(), e, signed_nm, 40.0);
            const InverseOutcome search = InvertUnder(Plugin(), searched, signed_nm, 40.0);
            ASSERT_EQ(plugin.status, search.status) << signed_nm;
            if (plugin.status != kStatusSuccess) continue;
            EXPECT_NEAR(search.point.x, plugin.point.x, 1e-11) << signed_nm;
            EXPECT_NEAR(search.point.y, plugin.point.y, 1e-11) << signed_nm;
        }
    }
}

}  // namespace
}  // namespace calcframe::client
