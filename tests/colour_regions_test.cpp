// The signal-colour regions against their regulations' definitions: corners on their lines, samples
// inside and outside each kind of edge with distances worked out by hand, the Planckian locus against
// illuminant A and an independent sum of Planck's law, and classification of lamps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colour/planckian.h"
#include "colour/regions.h"
#include "cie_data.h"

namespace calcframe::colour {
namespace {

// The distance from p to the line through two corners.
double ChordDistance(Xy a, Xy b, Xy p) {
    return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
}

// Every vertex built from the lines is the printed corner to its three decimals, and every printed
// corner lies on the lines it joins to that rounding (half a unit of the third decimal, in each of x, y).
TEST(Regions, PrintedCornersLieOnTheirLines) {
    int corners = 0;
    for (const Region* region : BuiltInRegions()) {
        const Region& r = *region;
        const size_t n = r.edges.size();
        for (size_t i = 0; i < n; ++i) {
            const RegionEdge& e = r.edges[i];
            if (!e.hasCorner || e.kind == EdgeKind::Corner) continue;
            ++corners;
            const std::string where = colour::IdOf(r) + " corner before " + e.name;
            EXPECT_LE(std::fabs(r.vertices[i].x - e.corner.x), 0.0005 + 1e-12) << where;
            EXPECT_LE(std::fabs(r.vertices[i].y - e.corner.y), 0.0005 + 1e-12) << where;
            for (const RegionEdge* line : {&r.edges[(i + n - 1) % n], &e}) {
                if (line->kind != EdgeKind::Line) continue;
                // |a dx + b dy| <= 0.0005 (|a| + |b|) for a corner within 0.0005 of the line's point.
                EXPECT_LE(std::fabs(line->a * e.corner.x + line->b * e.corner.y - line->c),
                          0.0005 * (std::fabs(line->a) + std::fabs(line->b)) + 1e-12)
                    << where << " on " << line->name;
            }
        }
    }
    EXPECT_EQ(corners, 37);  // ECE R48's printed corners, 6 + 5 + 4 + 4, and COLREG's 18
}

// Samples by each kind of edge, their margins from the edge's own equation, worked out by hand.
TEST(Regions, SamplesByEachEdgeAreInsideOrOutsideByTheirDistance) {
    const double r2 = std::sqrt(2.0);
    const struct {
        const char* region;
        Xy sample;
        bool inside;
        double margin;  // signed, x, y
        const char* edge;
    } cases[] = {
        // ECE red: near the line x + y = 0.98, far from y = 0.335 and the locus.
        {"ece-r48/red", {0.67, 0.312}, true, 0.002 / r2, "towards purple"},
        {"ece-r48/red", {0.67, 0.308}, false, -0.002 / r2, "towards purple"},
        {"ece-r48/red", {0.66, 0.337}, false, -0.002, "towards yellow"},
        {"ece-r48/red", {0.66, 0.333}, true, 0.002, "towards yellow"},
        // ECE white: y = 0.150 + 0.640x, and the notch under y = 0.382 right of (0.443, 0.382).
        {"ece-r48/white", {0.40, 0.40}, true, 0.006 / std::sqrt(1.4096), "towards green"},
        {"ece-r48/white", {0.47, 0.37}, false, -0.012, "towards reddish purple"},
        {"ece-r48/white", {0.47, 0.39}, true, 0.008, "towards reddish purple"},
        {"ece-r48/white", {0.495, 0.43}, true, 0.005, "towards yellow"},
        {"ece-r48/white", {0.505, 0.43}, false, -0.005, "towards yellow"},
        // ECE amber and selective yellow by their white-side lines.
        {"ece-r48/amber", {0.58, 0.40}, false, (0.58 * 0.67 + 0.40 - 0.79) / std::hypot(0.67, 1.0), "towards white"},
        {"ece-r48/amber", {0.58, 0.405}, true, (0.58 * 0.67 + 0.405 - 0.79) / std::hypot(0.67, 1.0), "towards white"},
        {"ece-r48/selective-yellow", {0.48, 0.455}, false, -(0.94 - 0.48 - 0.455) / r2, "towards white"},
        // FAA green: x = 0.440 - 0.320y nearest; FAA red: z = 0.002 (x + y = 0.998).
        {"faa-25.1397/green", {0.2, 0.5}, true, 0.08 / std::hypot(1.0, 0.32), "x = 0.440 - 0.320y"},
        {"faa-25.1397/red", {0.69, 0.307}, false, -0.001 / r2, "z = 0.002"},
        // FAA white: x = 0.300 and y = x + 0.020.
        {"faa-25.1397/white", {0.305, 0.30}, true, 0.005, "x = 0.300"},
        {"faa-25.1397/white", {0.295, 0.30}, false, -0.005, "x = 0.300"},
        {"faa-25.1397/white", {0.40, 0.425}, false, -0.005 / r2, "y = x + 0.020"},
    };
    for (const auto& c : cases) {
        const Region* r = FindRegion(c.region);
        ASSERT_NE(r, nullptr) << c.region;
        const Conformance got = ConformanceOf(*r, c.sample);
        const std::string where = std::string(c.region) + " (" + std::to_string(c.sample.x) + ", " +
                                  std::to_string(c.sample.y) + ") " + c.edge;
        EXPECT_EQ(got.inside, c.inside) << where;
        EXPECT_NEAR(got.marginXy, c.margin, 1e-12) << where;
        EXPECT_EQ(got.nearestEdge, c.edge) << where;
    }
}

// COLREG's regions are their corners joined: margins are distances to the chords through them.
TEST(Regions, CornerRegionsAreTheirChords) {
    const Region* yellow = FindRegion("colreg-1972/yellow");
    ASSERT_NE(yellow, nullptr);
    const Xy p = {0.59, 0.40};
    const double expected = ChordDistance({0.575, 0.406}, {0.612, 0.382}, p);  // the lower-left chord
    const Conformance c = ConformanceOf(*yellow, p);
    EXPECT_TRUE(c.inside);
    EXPECT_NEAR(c.marginXy, expected, 1e-15);
    EXPECT_EQ(c.nearestEdge, "(0.575, 0.406) to (0.612, 0.382)");
    // The white's notch at (0.443, 0.382): below it is outside, beside it inside.
    const Region* white = FindRegion("colreg-1972/white");
    ASSERT_NE(white, nullptr);
    EXPECT_FALSE(ConformanceOf(*white, {0.48, 0.37}).inside);
    EXPECT_TRUE(ConformanceOf(*white, {0.48, 0.40}).inside);
    // A corner and a point on an edge are on the boundary: inside, margin 0.
    for (const Xy q : {Xy{0.525, 0.382}, Xy{0.525, 0.41}}) {
        const Conformance on = ConformanceOf(*white, q);
        EXPECT_TRUE(on.inside) << q.x << " " << q.y;
        EXPECT_LE(std::fabs(on.marginXy), 1e-15);
    }
}

// Just inside and just outside the middle of every edge of every region, the locus, purple and
// Planckian edges included: 1e-7 along the boundary's inward normal there.
TEST(Regions, EveryEdgeSeparatesInsideFromOutside) {
    for (const Region* region : BuiltInRegions()) {
        const Region& r = *region;
        double area = 0.0;
        const size_t n = r.boundary.size();
        for (size_t k = 0; k < n; ++k) {
            const Xy a = r.boundary[k], b = r.boundary[(k + 1) % n];
            area += a.x * b.y - b.x * a.y;
        }
        for (size_t e = 0; e < r.edges.size(); ++e) {
            std::vector<size_t> segments;
            for (size_t k = 0; k < n; ++k) {
                if (r.segmentEdge[k] == static_cast<int>(e)) segments.push_back(k);
            }
            ASSERT_FALSE(segments.empty()) << colour::IdOf(r) << " " << r.edges[e].name;
            const size_t k = segments[segments.size() / 2];
            const Xy a = r.boundary[k], b = r.boundary[(k + 1) % n];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            const double sign = area > 0 ? 1.0 : -1.0;  // counter-clockwise: the inside is to the left
            const Xy mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
            const Xy normal = {-sign * (b.y - a.y) / len, sign * (b.x - a.x) / len};
            const Xy in = {mid.x + 1e-7 * normal.x, mid.y + 1e-7 * normal.y};
            const Xy out = {mid.x - 1e-7 * normal.x, mid.y - 1e-7 * normal.y};
            const std::string where = colour::IdOf(r) + " " + r.edges[e].name;
            const Conformance ci = ConformanceOf(r, in), co = ConformanceOf(r, out);
            EXPECT_TRUE(ci.inside) << where;
            EXPECT_FALSE(co.inside) << where;
            EXPECT_NEAR(ci.marginXy, 1e-7, 1e-9) << where;
            EXPECT_NEAR(co.marginXy, -1e-7, 1e-9) << where;
            EXPECT_GT(ci.marginUv, 0.0) << where;
            EXPECT_LT(co.marginUv, 0.0) << where;
            EXPECT_EQ(ci.nearestEdge, r.edges[e].name) << where;
        }
    }
}

// Planck's law summed independently from data/'s CSV, at 1 nm over 360-830 nm with c2 = 1.4388e-2 m K.
Xy IndependentPlanckian(double kelvin) {
    const auto [X, Y, Z] = calcframe_test::PlanckTristimulus(kelvin);
    return {static_cast<double>(X / (X + Y + Z)), static_cast<double>(Y / (X + Y + Z))};
}

TEST(Planckian, IsPlancksLawOnTheColourMatchingFunctions) {
    for (const double kelvin : {1000.0, 1500.0, 2856.0, 4000.0, 6504.0, 10000.0, 25000.0, 100000.0}) {
        const Xy got = PlanckianXy(kelvin), want = IndependentPlanckian(kelvin);
        EXPECT_NEAR(got.x, want.x, 1e-13) << kelvin;
        EXPECT_NEAR(got.y, want.y, 1e-13) << kelvin;
    }
    // Illuminant A is Planck's law at 2848 K with c2 = 1.435e-2 m K (CIE 015): the same curve at
    // 2848 * 1.4388 / 1.435 K, and A's white in data/white_points.csv is (109.850, 100, 35.585).
    const Xy a = PlanckianXy(2848.0 * 1.4388 / 1.435);
    EXPECT_NEAR(a.x, 109.850 / 245.435, 5e-5);
    EXPECT_NEAR(a.y, 100.0 / 245.435, 5e-5);
}

// FAA white's lower edge is the Planckian locus 0.010 below: a sample 1e-5 above and below it at
// x = 0.50, y0 found by bisection on the independent sum.
TEST(Regions, ThePlanckianEdgeIsTheLocusOffset) {
    double lo = 1500.0, hi = 4000.0;  // x falls as T rises
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (IndependentPlanckian(mid).x > 0.50 ? lo : hi) = mid;
    }
    const double y0 = IndependentPlanckian(lo).y;
    const Region* white = FindRegion("faa-25.1397/white");
    ASSERT_NE(white, nullptr);
    const Conformance above = ConformanceOf(*white, {0.50, y0 - 0.010 + 1e-5});
    const Conformance below = ConformanceOf(*white, {0.50, y0 - 0.010 - 1e-5});
    EXPECT_TRUE(above.inside);
    EXPECT_FALSE(below.inside);
    EXPECT_EQ(above.nearestEdge, "y = y0 - 0.010");
    EXPECT_EQ(below.nearestEdge, "y = y0 - 0.010");
    // At x = 0.50 the locus is near its highest y (slope about 0): the distance is the offset, but for
    // the 0.25-mired chords, which lie up to 3e-9 inside the curve here (docs/conformance.md).
    EXPECT_NEAR(above.marginXy, 1e-5, 4e-9);
    EXPECT_NEAR(below.marginXy, -1e-5, 4e-9);
}

// Lamps as a test house measures them, classified against each set.
TEST(Regions, LampsAreClassifiedIntoTheirRegions) {
    const struct {
        Xy sample;
        const char* ece;
        const char* colreg;
        const char* faa;
    } lamps[] = {
        {{0.695, 0.304}, "red", "red", "red"},  // a deep red LED
        {{0.66, 0.33}, "red", "", ""},  // an orange-red LED: too little saturated for FAA and COLREG
        {{0.58, 0.41}, "amber", "yellow", ""},  // an amber LED
        {{0.40, 0.40}, "white", "white", "white"},  // a warm white lamp
        {{0.20, 0.55}, "", "green", "green"},  // a green LED
        {{0.33, 0.20}, "", "", ""},  // a purple: no signal colour
    };
    for (const auto& l : lamps) {
        for (const auto& [set, want] :
             {std::pair{"ece-r48", l.ece}, {"colreg-1972", l.colreg}, {"faa-25.1397", l.faa}}) {
            const Region* r = Classify(set, l.sample);
            EXPECT_EQ(r == nullptr ? std::string() : r->name, want)
                << set << " (" << l.sample.x << ", " << l.sample.y << ")";
        }
    }
    EXPECT_EQ(FindRegion("ECE-R48/Red"), FindRegion("ece-r48/red"));
    EXPECT_EQ(FindRegion("ece-r48/blue"), nullptr);
    EXPECT_TRUE(KnownRegionSet("COLREG-1972"));
    EXPECT_FALSE(KnownRegionSet("colreg"));
}

// u'v' is the CIE 1976 map (CIE 015): D65's (0.31272, 0.32903) is (0.19783, 0.46834).
TEST(Regions, UvPrimeIsTheCie1976Map) {
    const Xy uv = UvPrimeOf({0.31272, 0.32903});
    EXPECT_NEAR(uv.x, 0.19783, 5e-6);
    EXPECT_NEAR(uv.y, 0.46834, 5e-6);
}

}  // namespace
}  // namespace calcframe::colour
