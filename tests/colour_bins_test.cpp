// Bin tables of the three kinds: the bin that holds each sample, its margin worked out from the bin's
// own definition, the guard band, and the tables refused with their line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "colour/bins.h"

namespace calcframe::colour {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The margin is the distance to the nearer limit: 586.0 lies 1.0 above 585 and 1.5 below 587.5, so
// 1.0. Each range holds its minimum but not its maximum, so the shared limit 587.5 belongs to A2,
// with margin 0.
TEST(Bins, WavelengthRangesAreHalfOpenWithOptionalY) {
    BinTable t;
    std::string error;
    ASSERT_TRUE(ParseBinTable("bin,wavelength_min,wavelength_max\nA1,585,587.5\nA2,587.5,590\n", t, error)) << error;
    const struct {
        double nm;
        const char* bin;
        double margin;
        // The flag doesn't depend on a bin being found: 590.0 is in none, yet sits on A2's upper
        // limit and is flagged, while 570.0 is 15 nm from any limit.
        bool edge;  // guard 0.3 nm
    } cases[] = {{586.0, "A1", 1.0, false}, {587.5, "A2", 0.0, true}, {587.4, "A1", 0.1, true},
                 {589.9, "A2", 0.1, true},  {590.0, "", 0.0, true},   {570.0, "", 0.0, false}};
    for (const auto& c : cases) {
        // Only the wavelength decides here; the chromaticity is a fixed filler, and Y is NAN
        // because this table has no Y columns.
        const BinOutcome o = AssignBin(t, {0.5, 0.4}, c.nm, NAN, 0.3);
        EXPECT_EQ(o.bin == nullptr ? "" : o.bin->name, c.bin) << c.nm;
        if (o.bin != nullptr) {
            EXPECT_NEAR(o.margin, c.margin, 1e-12) << c.nm;
        }
        EXPECT_EQ(o.nearEdge, c.edge) << c.nm;
    }
    EXPECT_EQ(AssignBin(t, {0.5, 0.4}, NAN, NAN, 0.0).bin, nullptr);  // no dominant wavelength: no bin
    // Mixed-case column names and CRLF line ends must parse too. The same table object is filled
    // again, so A1 must be gone, or the 586.0 lookups below could still find it.
    ASSERT_TRUE(ParseBinTable("BIN,Wavelength_Min,wavelength_max,Y_min,Y_max\r\nB,585,590,10,20\r\n", t, error))
        << error;
    EXPECT_TRUE(NeedsY(t));
    EXPECT_NE(AssignBin(t, {0.5, 0.4}, 586.0, 15.0, 0.0).bin, nullptr);
    EXPECT_EQ(AssignBin(t, {0.5, 0.4}, 586.0, 25.0, 0.0).bin, nullptr);
    EXPECT_EQ(AssignBin(t, {0.5, 0.4}, 586.0, NAN, 0.0).bin, nullptr);  // no Y known: in none
}

TEST(Bins, EllipsesByTheirAxesAndAngle) {
    BinTable t;
    std::string error;
    // A white-LED bin: centre (0.3447, 0.3553), a = 0.0035, b = 0.0015, the a axis 59.6 degrees from x.
    ASSERT_TRUE(ParseBinTable("bin,x,y,a,b,angle\nW1,0.3447,0.3553,0.0035,0.0015,59.6\n", t, error)) << error;
    const double th = 59.6 * kPi / 180.0;
    // Unit vectors of the ellipse's own axes in x, y, so each case can be given as offsets s and
    // n, whose margins are simple differences.
    const Xy along = {std::cos(th), std::sin(th)}, across = {-std::sin(th), std::cos(th)};
    const struct {
        double s, n;  // along the a axis and the b axis from the centre
        bool inside;
        // On the a axis the vertex is the nearest point only beyond (a² - b²) / a = 0.00286 from
        // the centre; 0.0033 is, hence 0.0035 - 0.0033 = 0.0002. At the centre the b axis is
        // nearest, 0.0015.
        double margin;
    } cases[] = {{0.0, 0.0, true, 0.0015},    {0.0033, 0.0, true, 0.0002},    {0.0037, 0.0, false, -0.0002},
                 {0.0, 0.0014, true, 0.0001}, {0.0, -0.0016, false, -0.0001}, {0.0, 0.0015, true, 0.0}};
    for (const auto& c : cases) {
        const Xy p = {0.3447 + c.s * along.x + c.n * across.x, 0.3553 + c.s * along.y + c.n * across.y};
        const BinOutcome o = AssignBin(t, p, NAN, NAN, 0.0);
        EXPECT_EQ(o.bin != nullptr, c.inside) << c.s << " " << c.n;
        // A sample in no bin has no margin compared, so the negative margins in the table only
        // document the distance.
        if (o.bin != nullptr) {
            EXPECT_NEAR(o.margin, c.margin, 1e-12) << c.s << " " << c.n;
        }
    }
    // Off the axes, the distance to the ellipse against a dense walk along it.
    double best = INFINITY;
    const double u = 0.004, v = 0.002;
    // Distance is stationary at the nearest point, so a step of about 3e-6 rad errs only to second
    // order, far below the 1e-11 allowed.
    for (int k = 0; k < 2000000; ++k) {
        const double phi = k * (2 * kPi / 2000000);
        best = std::min(best, std::hypot(0.0035 * std::cos(phi) - u, 0.0015 * std::sin(phi) - v));
    }
    EXPECT_NEAR(EllipseDistance(0.0035, 0.0015, u, v), best, 1e-11);
}

TEST(Bins, QuadranglesByTheirCorners) {
    BinTable t;
    std::string error;
    ASSERT_TRUE(ParseBinTable("bin,x1,y1,x2,y2,x3,y3,x4,y4\nQ1,0.30,0.30,0.32,0.30,0.32,0.32,0.30,0.32\n", t, error))
        << error;
    // The nearest side is x = 0.30, 0.005 away and so within the 0.006 guard; the sides in y are
    // 0.01 away.
    BinOutcome o = AssignBin(t, {0.305, 0.31}, NAN, NAN, 0.006);
    ASSERT_NE(o.bin, nullptr);
    EXPECT_NEAR(o.margin, 0.005, 1e-15);
    EXPECT_TRUE(o.nearEdge);
    o = AssignBin(t, {0.33, 0.31}, NAN, NAN, 0.0);
    EXPECT_EQ(o.bin, nullptr);
}

TEST(Bins, TablesThatAreNoneAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "the bin table is empty"},
        {"bin,lo,hi\n", "line 1: a bin table's header is"},
        {"bin,wavelength_min,wavelength_max\nA,590,585\n", "line 2: each range's minimum is below its maximum"},
        {"bin,wavelength_min,wavelength_max\nA,585\n", "line 2: 2 fields, the header has 3"},
        {"bin,wavelength_min,wavelength_max\nA,585,5x\n", "line 2: wavelength_max: cannot read \"5x\""},
        {"bin,x,y,a,b,angle\nW,0.3,0.3,0,0.1,0\n", "semi-axes a and b are positive"},
        {"bin,wavelength_min,wavelength_max\n,585,590\n", "the bin has no name"},
        {"bin,wavelength_min,wavelength_max\n\n", "a header and no bins"},
    };
    for (const auto& c : cases) {
        BinTable t;
        std::string error;
        EXPECT_FALSE(ParseBinTable(c.text, t, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace calcframe::colour
