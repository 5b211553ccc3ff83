// CalcFrame_Invert through the loaded plug-in: worked cases, the round trip, the purple-sector bands.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "plugin_fixture.h"
#include "test_support.h"

namespace calcframe_test {
namespace {

// Turns a wavelength and purity back into a chromaticity through the plug-in and checks status and
// point together. Most tests go through Invert, which packs the status and both outputs into a
// Point; a negative wavelength means a complementary one, status 1 means accepted and -1 rejected.
// Tables of cases cover accepted and rejected input, the round trip feeds forward results into the
// inverse, and BandEdge searches on the status alone to locate the limits of the complementary
// band.
struct Point {
    int status;
    double x, y;
};

// Both outputs start at -1.0, so a call that leaves one alone returns a known value and not an
// uninitialised one.
Point Invert(int observer, double wavelength, double purity) {
    const double input[2] = {wavelength, purity};
    double output[2] = {-1.0, -1.0};
    const int status = Plugin().invert(observer, 0, input, output);
    return {status, output[0], output[1]};
}

struct InvertCase {
    const char* title;
    int observer;
    double wavelength, purity;
    int status;
    double x, y;
    double tolerance;  // 0: exact
};

// Looser than exact because the forward results used as input are themselves written to nine
// decimals only.
constexpr double kAbout = 1e-9;

// The point lies on the line from the equal-energy white through the locus point, at purity/100 of
// the way. For 360 nm at 50 that is x = (0.333333333 + 0.175560232) / 2 = 0.254446783; at purity
// 120 it runs past the locus. Purity 0 must give the white to the bit, even for complementary
// wavelengths that are refused at a higher purity.
TEST(Invert, WorkedCases) {
    const InvertCase cases[] = {
        {"forward (0.45, 0.41) back", 1, 583.300854134, 58.145435588, 1, 0.45, 0.41, kAbout},
        {"forward (0.30, 0.20) back", 1, -563.716722028, 46.268695053, 1, 0.30, 0.20, kAbout},
        {"360 nm half way, 2 deg", 1, 360, 50, 1, 0.254446783, 0.169313585, kNineDecimals},
        {"360 nm half way, 10 deg", 2, 360, 50, 1, 0.257775707, 0.176655856, kNineDecimals},
        {"699 nm half way, 2 deg", 1, 699, 50, 1, 0.534011689, 0.299321644, kNineDecimals},
        {"700 nm half way, 10 deg", 2, 700, 50, 1, 0.526845446, 0.306487888, kNineDecimals},
        {"701 nm half way, 10 deg", 2, 701, 50, 1, 0.526846214, 0.306487120, kNineDecimals},
        {"701 nm point, 10 deg", 2, 701, 100, 1, 0.720359094, 0.279640906, kNineDecimals},
        {"complementary 500 nm", 1, -500, 30, 1, 0.403057217, 0.289356769, kNineDecimals},
        {"550 nm beyond the locus", 1, 550, 120, 1, 0.295257893, 0.764102648, kNineDecimals},
        {"purity 0, 2 deg", 1, 550, 0, 1, kThird, kThird, 0},
        {"purity 0, 10 deg", 2, 550, 0, 1, kThird, kThird, 0},
        {"purity -0.0", 1, 550, -0.0, 1, kThird, kThird, 0},
        {"purity 0, complementary outside the band", 1, -600, 0, 1, kThird, kThird, 0},
        {"purity 0, complementary 360 nm", 2, -360, 0, 1, kThird, kThird, 0},
        {"purity underflowing to 0", 1, 550, 1e-322, 1, kThird, kThird, 0},
        {"observer 0x10002 is 10 deg", 0x10002, 701, 100, 1, 0.720359094, 0.279640906, kNineDecimals},
    };
    for (const InvertCase& c : cases) {
        const Point p = Invert(c.observer, c.wavelength, c.purity);
        EXPECT_EQ(p.status, c.status) << c.title;
        EXPECT_TRUE(c.tolerance == 0 ? Same(std::string(c.title) + " x", c.x, p.x)
                                     : Near(std::string(c.title) + " x", c.x, p.x, c.tolerance));
        EXPECT_TRUE(c.tolerance == 0 ? Same(std::string(c.title) + " y", c.y, p.y)
                                     : Near(std::string(c.title) + " y", c.y, p.y, c.tolerance));
    }
}

TEST(Invert, RejectionsWriteTwoInvalidMarkers) {
    const struct {
        const char* title;
        int observer;
        double wavelength, purity;
        int status;
    } cases[] = {
        {"above 699 nm, 2 deg", 1, 699.0001, 50, -1},
        {"above 701 nm, 10 deg", 2, 701.0001, 50, -1},
        {"701 nm complementary, 10 deg", 2, -701, 50, -1},
        {"complementary 600 nm lies on the spectral side", 1, -600, 30, -1},
        {"purity above 120", 1, 550, 120.0001, -1},
        {"purity above 120, 10 deg", 2, 550, 120.0001, -1},
        {"purity below 0", 1, 550, -0.0001, -1},
        {"purity below 0, 10 deg", 2, 550, -0.0001, -1},
        {"wavelength -0.0", 1, -0.0, 10, -1},
        {"wavelength -0.0, 10 deg", 2, -0.0, 10, -1},
        {"below 360 nm", 1, 359.9999, 10, -1},
        {"below 360 nm, 10 deg", 2, 359.9999, 10, -1},
        {"complementary purity underflowing to 0", 1, -530, 1e-322, -1},
        {"wavelength infinite", 1, kInf, 10, -1},
        // Mended: NaN is rejected before any table is read.
        {"wavelength NaN", 1, kNaN, 10, -1},
        {"wavelength -NaN", 2, -kNaN, 10, -1},
        {"purity NaN", 1, 550, kNaN, -1},
        {"complementary, purity NaN", 2, -530, kNaN, -1},
    };
    for (const auto& c : cases) {
        const Point p = Invert(c.observer, c.wavelength, c.purity);
        EXPECT_EQ(p.status, c.status) << c.title;
        // A rejection still writes both outputs, so neither may keep the value Invert put there.
        EXPECT_TRUE(Same(std::string(c.title) + " x", kInvalid, p.x));
        EXPECT_TRUE(Same(std::string(c.title) + " y", kInvalid, p.y));
    }
}

TEST(Invert, NullPointersAreNeverWrittenThrough) {
    const double input[2] = {550.0, 50.0};
    double output[2] = {-1.0, -1.0};
    // These calls bypass Invert, which always passes two valid pointers. With a null input the
    // output must still receive both markers.
    EXPECT_EQ(Plugin().invert(1, 0, input, nullptr), -1);
    EXPECT_EQ(Plugin().invert(1, 0, nullptr, output), -1);
    EXPECT_TRUE(Same("null input x", kInvalid, output[0]));
    EXPECT_TRUE(Same("null input y", kInvalid, output[1]));
}

// Sample inside the locus -> forward with the equal-energy white -> inverse gives the sample back.
TEST(Invert, RoundTripReturnsTheSample) {
    for (int observer : {1, 2}) {
        // A fixed seed for each observer makes a failing sample repeatable.
        std::mt19937_64 random(20261222u + static_cast<unsigned>(observer));
        std::uniform_real_distribution<double> xs(0.0, 0.75), ys(0.0, 0.85);
        int dominant = 0, complementary = 0;
        double worst = 0.0;
        // Only usable samples count towards the 20000; draws skipped below are simply replaced by
        // further ones.
        while (dominant + complementary < 20000) {
            const YxyTriple sample = {50.0, xs(random), ys(random)};
            const ColorData data = {3, &sample};
            DominantResult r;
            // Samples without a forward result, or with purity 100 and above, are not inside the
            // locus and are left out.
            if (Plugin().absolute(observer, 0, &data, nullptr, nullptr, &r) != 1 || r.purity >= 100.0) continue;
            (r.sign < 0 ? complementary : dominant) += 1;
            // Wavelength and purity go in unchanged and r.sign is not passed, so the sign of the
            // wavelength alone has to carry the side.
            const Point p = Invert(observer, r.wavelength, r.purity);
            ASSERT_EQ(p.status, 1) << "observer " << observer << " sample (" << Full(sample.x) << ", " << Full(sample.y)
                                   << ") result " << Full(r.wavelength) << ", " << Full(r.purity);
            // The worst error is only recorded as a test property; the limit that can fail is the
            // 5e-15 on each coordinate.
            worst = std::fmax(worst, std::fmax(std::fabs(p.x - sample.x), std::fabs(p.y - sample.y)));
            EXPECT_TRUE(Near("x of (" + Full(sample.x) + ", " + Full(sample.y) + ")", sample.x, p.x, 5e-15));
            EXPECT_TRUE(Near("y of (" + Full(sample.x) + ", " + Full(sample.y) + ")", sample.y, p.y, 5e-15));
        }
        // Ensures the run did not pass on dominant samples alone.
        EXPECT_GT(complementary, 1000) << "observer " << observer;
        RecordProperty("worst_error_observer_" + std::to_string(observer), Full(worst));
    }
}

// Finds, by bisection on the status, where complementary wavelengths stop being accepted.
double BandEdge(int observer, double accepted, double rejected) {
    // The caller must start with one accepted and one rejected wavelength, in either order. Sixty
    // halvings shrink a 50 nm gap to far below the spacing of doubles near 500, so the search ends
    // at neighbouring values.
    for (int i = 0; i < 60; ++i) {
        // Purity 50 is used because purity 0 is accepted at any of these wavelengths and would
        // hide the edge.
        const double mid = (accepted + rejected) / 2.0;
        (Invert(observer, -mid, 50.0).status == 1 ? accepted : rejected) = mid;
    }
    return accepted;
}

TEST(Invert, ComplementaryWavelengthsAreAcceptedInsideTheirBandOnly) {
    const struct {
        int observer;
        double low, high;  // band edges, nm, to three decimals
    } bands[] = {{1, 493.886, 569.587}, {2, 487.120, 564.215}};
    for (const auto& b : bands) {
        const std::string title = "observer " + std::to_string(b.observer);
        // The tolerance is half a unit in the third decimal, the rounding of the listed edges.
        EXPECT_TRUE(Near(title + " lower band edge", b.low, BandEdge(b.observer, 530.0, 480.0), 5e-4));
        EXPECT_TRUE(Near(title + " upper band edge", b.high, BandEdge(b.observer, 530.0, 580.0), 5e-4));
        // A step of 0.001 nm is larger than that rounding, so these probes lie outside the true
        // edge, and the ones below lie inside it.
        for (double nm : {b.low - 0.001, b.high + 0.001, 360.0, 450.0, 600.0}) {
            EXPECT_EQ(Invert(b.observer, -nm, 50.0).status, -1) << title << " -" << nm;
            EXPECT_EQ(Invert(b.observer, -nm, 0.0).status, 1) << title << " -" << nm << " at purity 0";
        }
        for (double nm : {b.low + 0.001, b.high - 0.001, 530.0}) {
            EXPECT_EQ(Invert(b.observer, -nm, 50.0).status, 1) << title << " -" << nm;
            EXPECT_EQ(Invert(b.observer, -nm, 120.0).status, 1) << title << " -" << nm << " at purity 120";
        }
    }
}

TEST(Invert, DominantWavelengthsNeedNoAcceptanceTest) {
    // Every wavelength in range gives a point, even beyond the locus.
    for (int observer : {1, 2}) {
        const double last = observer == 2 ? 701.0 : 699.0;
        // Steps of 0.25 are exact in binary, so the loop reaches the last wavelength itself
        // without drift.
        for (double nm = 360.0; nm <= last; nm += 0.25) {
            for (double purity : {1e-6, 50.0, 100.0, 120.0}) {
                EXPECT_EQ(Invert(observer, nm, purity).status, 1) << observer << " " << nm << " " << purity;
            }
        }
    }
}

}  // namespace
}  // namespace calcframe_test
