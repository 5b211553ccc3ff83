// The client's geometry beyond the exports: the locus points and colorimetric purity of a result, and
// the inverse for any white, each held to the plug-in's own calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "client/conditions.h"
#include "colour/invert_white.h"
#include "client/linked_plugin.h"
#include "colour/explain.h"
#include "colour/locus_hull.h"
#include "colour/locus_points.h"
#include "colour/spectrum_result.h"
#include "colour/observer.h"
#include "colour/white_points.h"
#include "plugin/observer_argument.h"
#include "colour/white_text.h"

namespace calcframe::client {
using namespace calcframe::colour;  // NOLINT: the tests read as the client code does
namespace {

const PluginExports& Plugin() { return LinkedPlugin(); }

// For white E the locus point of a result is CalcFrame_Invert's point at purity 100 (to rounding: the
// inverse goes through the hue angle, the locus point through the sample's direction), and the
// purple-line point is the sample scaled to purity 100.
TEST(LocusPoints, ForWhiteEAreTheInversesPointsAtFullPurity) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> xs(0.05, 0.7), ys(0.02, 0.8);
    int complementary = 0;
    for (const int degrees : {2, 10}) {
        Conditions c;
        c.observer = ObserverOfDegrees(degrees);
        for (int n = 0; n < 20000; ++n) {
            const double x = xs(random), y = ys(random);
            const AbsoluteOutcome o = CallAbsolute(Plugin(), c, x, y);
            if (o.status != kStatusSuccess || o.result.purity > 100.0) continue;  // inside the locus
            const LocusPoints p =
                LocusPointsOf(*ObserverOfDegrees(degrees), WhiteChromaticity(c), {x, y}, o.status, o.result);
            const double input[2] = {std::fabs(o.result.wavelength), 100.0};
            double full[2];
            ASSERT_EQ(Plugin().invert(ObserverOfDegrees(degrees)->abiCode, 0, input, full), kStatusSuccess);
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
    ASSERT_EQ(Plugin().invert(ObserverOfDegrees(2)->abiCode, 0, input, p550), kStatusSuccess);
    AbsoluteOutcome o = CallAbsolute(Plugin(), e, p550[0], p550[1]);
    LocusPoints p = LocusPointsOf(*ObserverOfDegrees(2), WhiteChromaticity(e), {p550[0], p550[1]}, o.status, o.result);
    EXPECT_NEAR(p.colorimetricPurity, 100.0, 1e-9);
    // Halfway from E to 550 nm: p_e = 50, p_c = 50 * y_550 / y.
    const double half[2] = {(p550[0] + 1.0 / 3) / 2, (p550[1] + 1.0 / 3) / 2};
    o = CallAbsolute(Plugin(), e, half[0], half[1]);
    p = LocusPointsOf(*ObserverOfDegrees(2), WhiteChromaticity(e), {half[0], half[1]}, o.status, o.result);
    EXPECT_NEAR(o.result.purity, 50.0, 1e-9);
    EXPECT_NEAR(p.colorimetricPurity, 50.0 * p550[1] / half[1], 1e-9);
    // No result: NaN.
    o = CallAbsolute(Plugin(), e, 1.0 / 3, 1.0 / 3);
    p = LocusPointsOf(*ObserverOfDegrees(2), WhiteChromaticity(e), {1.0 / 3, 1.0 / 3}, o.status, o.result);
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
    const LocusPoints p = LocusPointsOf(*ObserverOfDegrees(2), WhiteChromaticity(odd), {0.8, 0.15}, o.status, o.result);
    EXPECT_TRUE(std::isfinite(p.locus.x) && std::isfinite(p.colorimetricPurity));
    for (const double nm : {7.7375e10, 1e300, -1e300}) {
        const DominantResult far = {nm, 50.0, nm < 0 ? -1.0 : 1.0};
        const LocusPoints q =
            LocusPointsOf(*ObserverOfDegrees(10), WhiteChromaticity(odd), {0.8, 0.15}, kStatusSuccess, far);
        EXPECT_FALSE(std::isinf(q.locus.x)) << nm;
    }
}

// The complementary wavelengths a white has, found from the definition: the forward results of points
// along the purple line, which every complementary direction from the white ends on.
std::pair<double, double> ComplementaryBand(const Conditions& c) {
    const SpectralLocus& locus = c.observer->locus;
    const LocusPoint &a = locus[0], &b = locus[kPurpleEnd];
    double low = INFINITY, high = -INFINITY;
    for (int j = 1; j < 20000; ++j) {
        const double s = j / 20000.0;
        const AbsoluteOutcome o = CallAbsolute(Plugin(), c, a.x + s * (b.x - a.x), a.y + s * (b.y - a.y));
        if (o.status != kStatusSuccess || o.result.sign > 0) continue;
        low = std::min(low, -o.result.wavelength);
        high = std::max(high, -o.result.wavelength);
    }
    return {low, high};
}

Conditions Named(const char* white, int degrees) {
    Conditions c;
    c.observer = ObserverOfDegrees(degrees);
    std::string error;
    EXPECT_TRUE(ParseWhite(white, c, error)) << error;
    return c;
}

// Every 0.1 nm from 360 nm to the observer's last, both ends included, dominant and complementary, for
// a dozen whites of every kind and both observers: status 1 exactly where CalcFrame_Absolute takes the
// point back to the wavelength and the purity within 1e-9; every dominant wavelength has a point, and
// every complementary one inside the white's purple band (found from the definition); the others are
// refused with their reason. Near the white (1 %) the 10-degree locus's last points, 1e-5 apart, are
// finer than the doubles around the white resolve: refused as such.
TEST(InvertUnder, EveryWavelengthOfEveryWhiteRoundTripsOrIsRefused) {
    const char* whites[] = {"E",        "D65",      "A",
                            "C",        "D50",      "F11",
                            "D5600",    "D10000",   "0.3127,0.329",
                            "0.25,0.3", "0.45,0.4", "109.85,100,35.58"};
    long trips = 0, complementary = 0, unresolved = 0;
    for (const int degrees : {2, 10}) {
        for (const char* name : whites) {
            const Conditions c = Named(name, degrees);
            const auto [low, high] = ComplementaryBand(c);
            const int last = static_cast<int>(ObserverOfDegrees(degrees)->lastNm) * 10;
            for (int tenths = 3600; tenths <= last; ++tenths) {
                const double nm = tenths / 10.0;
                for (const double purity : {1.0, 25.0, 50.0, 100.0}) {
                    for (const double sign : {1.0, -1.0}) {
                        const InverseOutcome inv = InvertUnder(Plugin(), c, sign * nm, purity);
                        const std::string where = std::string(name) + " " + std::to_string(degrees) + " deg " +
                                                  std::to_string(sign * nm) + " nm " + std::to_string(purity) + " %";
                        if (inv.status == kStatusSuccess) {
                            const AbsoluteOutcome o = CallAbsolute(Plugin(), c, inv.point.x, inv.point.y);
                            ASSERT_EQ(o.status, kStatusSuccess) << where;
                            ASSERT_LE(std::fabs(o.result.wavelength - sign * nm), 1e-9) << where;
                            ASSERT_LE(std::fabs(o.result.purity - purity), 1e-9) << where;
                            ++trips;
                            complementary += sign < 0;
                            continue;
                        }
                        EXPECT_EQ(inv.status, -1) << where;
                        EXPECT_EQ(inv.point.x, kInvalid) << where;
                        if (inv.reason == Reason::InverseNotResolved) {
                            EXPECT_TRUE(degrees == 10 && nm > 699.0 && purity == 1.0) << where;
                            ++unresolved;
                        } else if (sign > 0) {
                            ADD_FAILURE() << where << ": a dominant wavelength refused, "
                                          << ReasonText(inv.reason, *ObserverOfDegrees(degrees));
                        } else {
                            EXPECT_EQ(inv.reason, Reason::InverseNotPurple) << where;
                            EXPECT_FALSE(nm > low + 0.01 && nm < high - 0.01)
                                << where << ": inside the band " << low << " to " << high;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(complementary, 40000);
    std::printf("round trips: %ld, %ld complementary; %ld unresolved\n", trips, complementary, unresolved);
}

// Where users found the wrong answers: the ends of the locus under whites other than E, and 300 random
// whites at both ends.
TEST(InvertUnder, TheLocusEndsUnderAnyWhite) {
    struct Case {
        const char* white;
        int degrees;
        double nm;
    };
    for (const Case& k : {Case{"D65", 2, 699.0},
                          {"D65", 10, 701.0},
                          {"0.3127,0.329", 10, 360.0},
                          {"0.3127,0.329", 2, 360.0},
                          {"A", 2, 699.0},
                          {"D50", 10, 701.0}}) {
        const Conditions c = Named(k.white, k.degrees);
        const InverseOutcome inv = InvertUnder(Plugin(), c, k.nm, 50.0);
        ASSERT_EQ(inv.status, kStatusSuccess) << k.white << " " << k.nm;
        const AbsoluteOutcome o = CallAbsolute(Plugin(), c, inv.point.x, inv.point.y);
        EXPECT_NEAR(o.result.wavelength, k.nm, 1e-9) << k.white << " " << k.nm;
        EXPECT_NEAR(o.result.purity, 50.0, 1e-9) << k.white << " " << k.nm;
    }
    std::mt19937_64 random(300);
    std::uniform_real_distribution<double> xs(0.26, 0.40), ys(0.26, 0.40);
    for (int n = 0; n < 300; ++n) {
        for (const int degrees : {2, 10}) {
            Conditions c;
            c.observer = ObserverOfDegrees(degrees);
            std::string error;
            const double xy[2] = {xs(random), ys(random)};
            ASSERT_TRUE(WhiteFromNumbers(xy, 2, "random", c, error));
            for (const double nm : {360.0, ObserverOfDegrees(degrees)->lastNm}) {
                const InverseOutcome inv = InvertUnder(Plugin(), c, nm, 50.0);
                ASSERT_EQ(inv.status, kStatusSuccess) << xy[0] << "," << xy[1] << " " << nm;
                const AbsoluteOutcome o = CallAbsolute(Plugin(), c, inv.point.x, inv.point.y);
                EXPECT_NEAR(o.result.wavelength, nm, 1e-9) << xy[0] << "," << xy[1];
            }
        }
    }
}

// The ranges, as CalcFrame_Invert's, with their reasons; the white itself at purity 0.
TEST(InvertUnder, RangesAndTheWhiteItself) {
    const Conditions d65 = Named("D65", 2);
    struct Case {
        double nm, purity;
        Reason reason;
    };
    for (const Case& k : {Case{359.9999, 10.0, Reason::InverseWavelength},
                          {699.0001, 10.0, Reason::InverseWavelength},
                          {550.0, 120.0001, Reason::InversePurity},
                          {550.0, -1e-4, Reason::InversePurity},
                          {-0.0, 10.0, Reason::InverseWavelength},
                          {NAN, 10.0, Reason::InverseWavelength},
                          {550.0, NAN, Reason::InversePurity},
                          {-600.0, 30.0, Reason::InverseNotPurple}}) {
        for (const Conditions& c : {d65, Conditions{}}) {
            const InverseOutcome inv = InvertUnder(Plugin(), c, k.nm, k.purity);
            EXPECT_EQ(inv.status, -1) << k.nm << " " << k.purity;
            EXPECT_EQ(inv.reason, k.reason) << k.nm << " " << k.purity;
        }
    }
    const InverseOutcome zero = InvertUnder(Plugin(), d65, -600.0, 0.0);
    EXPECT_EQ(zero.status, kStatusSuccess);
    EXPECT_EQ(zero.point.x, WhiteChromaticity(d65).x);
    EXPECT_EQ(zero.point.y, WhiteChromaticity(d65).y);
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

namespace calcframe::client {
namespace {

// The hull from its definition: convex, every tabulated point and every chord between neighbours inside
// it or on it, and colours no light has outside.
TEST(LocusHull, HoldsEveryMixtureOfTheTabulatedLightsAndNothingElse) {
    for (const int degrees : {2, 10}) {
        const LocusHull& hull = HullFor(*ObserverOfDegrees(degrees));
        const std::vector<Xy>& c = hull.Corners();
        ASSERT_GE(c.size(), 10U);
        for (size_t i = 0; i < c.size(); ++i) {
            const Xy a = c[i], b = c[(i + 1) % c.size()], d = c[(i + 2) % c.size()];
            EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0.0) << "corner " << i << " turns right";
        }
        const SpectralLocus& locus = ObserverOfDegrees(degrees)->locus;
        for (int i = 0; i < kLocusSize; ++i) {
            EXPECT_FALSE(hull.Outside({locus[i].x, locus[i].y})) << degrees << " deg, " << 360 + i << " nm";
            const LocusPoint& n = locus[(i + 1) % kLocusSize];  // the last chord is the purple line
            EXPECT_FALSE(hull.Outside({(locus[i].x + n.x) / 2, (locus[i].y + n.y) / 2})) << 360 + i << " nm";
        }
        for (const Xy p : {Xy{0.8, 0.3}, {0.1, 0.9}, {0.3, 0.0}, {0.0, 0.0}, {0.55, 0.5}, {NAN, 0.3}}) {
            EXPECT_TRUE(hull.Outside(p)) << p.x << ", " << p.y;
        }
    }
}

// Narrow-band LEDs (Gaussian spectra, peaks 580-654 nm, 10-25 nm wide) are real colours: a purity above
// 100 % between the polyline and its hull is a note, never the warning; beyond the hull the warning stays.
TEST(LocusHull, NarrowLedsAreRealColoursAndPointsBeyondTheHullAreNot) {
    const ResultExplainer explainer(Plugin());
    int noted = 0, leds = 0;
    for (double peak = 580.0; peak <= 654.0; peak += 2.2) {
        for (double width = 10.0; width <= 25.0; width += 2.5) {
            std::vector<double> nm, values;
            for (int k = 360; k <= 830; ++k) {
                nm.push_back(k);
                values.push_back(std::exp(-0.5 * std::pow((k - peak) / (width / 2.3548), 2.0)));
            }
            SpectrumOptions o;
            SpectrumSetup setup;
            std::string error;
            ASSERT_TRUE(PrepareSpectra(o, nullptr, setup, error)) << error;
            const SpectrumResult r = ComputeSpectrum(Plugin(), o, setup, nm.data(), values.data(), nm.size());
            ASSERT_EQ(r.outcome.status, kStatusSuccess);
            const Explanation e = explainer.Explain(setup.conditions, r.xy.x, r.xy.y, r.outcome);
            EXPECT_EQ(e.warnings & (kWarningPurityAbove100 | kWarningSampleOutside), 0U) << peak << " nm, " << width;
            if (r.outcome.result.purity > 100.0 + 1e-9) {
                EXPECT_EQ(e.notes, unsigned{kNoteBeyondTabulatedLocus}) << peak << " nm, " << width;
                EXPECT_NE(TextOf(e).find("a real colour"), std::string::npos);
                ++noted;
            }
            ++leds;
        }
    }
    EXPECT_GT(noted, 20) << "of " << leds;
    std::printf("%d of %d LEDs beyond the tabulated locus, none outside its hull\n", noted, leds);
    const Conditions e;
    for (const Xy p : {Xy{0.65, 0.75}, {0.8, 0.3}, {0.05, 0.1}}) {
        const AbsoluteOutcome o = CallAbsolute(Plugin(), e, p.x, p.y);
        ASSERT_EQ(o.status, kStatusSuccess);
        const Explanation x = explainer.Explain(e, p.x, p.y, o);
        EXPECT_EQ(x.warnings & kWarningPurityAbove100, unsigned{kWarningPurityAbove100}) << p.x << ", " << p.y;
        EXPECT_EQ(TextOf(x), "sample outside the spectral locus (purity above 100 %)");
    }
}

}  // namespace
}  // namespace calcframe::client
