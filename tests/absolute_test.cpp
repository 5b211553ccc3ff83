// CalcFrame_Absolute through the loaded plug-in: worked examples, locus points, failures.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cie_data.h"
#include "plugin_fixture.h"
#include "test_support.h"

namespace calcframe_test {
namespace {

// What one call returned, next to the three slots it wrote, so that a test can check the status
// and the values separately.
struct Outcome {
    int status;
    DominantResult result;
};

// One host call: sample (Y = 50, x, y) of `kind`; whiteSelect 0 (E) unless a white (X, Y, Z) is given.
Outcome Absolute(int observer, double x, double y, const XyzTriple* white = nullptr, std::uint16_t kind = 3) {
    const YxyTriple sample = {50.0, x, y};
    const ColorData data = {kind, &sample};
    // These start values differ from the status, wavelength and purity of the successful results
    // expected here, so a slot the call leaves unwritten shows up. The third slot is weaker: -1 is
    // also the sign of a complementary result.
    Outcome out = {-99, {-1.0, -1.0, -1.0}};
    // The white's presence alone sets whiteSelect, so the two cannot disagree here. Tests that
    // need a selected but null white, or a white that is passed without being selected, call the
    // export directly.
    out.status = Plugin().absolute(observer, white != nullptr ? 1 : 0, &data, nullptr, white, &out.result);
    return out;
}

// `expected` holds the wavelength in nm, the purity in percent and a sign. A complementary result
// has the sign -1 and a negative wavelength, as (0.30, 0.20) does under E: -563.717, 46.269, -1.
struct WorkedCase {
    const char* title;
    int observer;
    double x, y;
    const XyzTriple* white;  // nullptr: equal-energy white
    DominantResult expected;
};

// One sample recurs under different settings: (0.45, 0.41) gives 583.301 nm under E, 583.857 nm
// under D65 and 579.273 nm for the 10 degree observer. A call that ignored the white or the
// observer would fail here.
TEST(Absolute, WorkedExamples) {
    const WorkedCase cases[] = {
        {"(0.45, 0.41) 2 deg E", 1, 0.45, 0.41, nullptr, {583.300854134, 58.145435588, 1.0}},
        {"(0.45, 0.41) 2 deg D65", 1, 0.45, 0.41, &kD65, {583.857203036, 61.060328499, 1.0}},
        {"(0.20, 0.50) 2 deg E", 1, 0.20, 0.50, nullptr, {509.162695635, 41.381138302, 1.0}},
        {"(0.30, 0.20) 2 deg E", 1, 0.30, 0.20, nullptr, {-563.716722028, 46.268695053, -1.0}},
        {"(0.60, 0.30) 2 deg E", 1, 0.60, 0.30, nullptr, {635.193325515, 70.008233735, 1.0}},
        {"(0.25, 0.15) 2 deg D65", 1, 0.25, 0.15, &kD65, {-564.503887393, 57.648637021, -1.0}},
        {"(0.45, 0.41) 10 deg E", 2, 0.45, 0.41, nullptr, {579.273205289, 58.0, 1.0}},
        {"(0.30, 0.20) 10 deg E", 2, 0.30, 0.20, nullptr, {-557.818187146, 48.764686284, -1.0}},
        {"(0.60, 0.30) 10 deg D65", 2, 0.60, 0.30, &kD65, {646.264464657, 72.08655162, 1.0}},
    };
    for (const WorkedCase& c : cases) {
        const Outcome out = Absolute(c.observer, c.x, c.y, c.white);
        EXPECT_EQ(out.status, 1) << c.title;
        ExpectResult(c.title, c.expected, out.result);
    }
}

TEST(Absolute, WhiteBelowTheLocusEndExtrapolatesPastTheLastEntry) {
    const XyzTriple white = {30.0, 10.0, 60.0};  // (0.3, 0.1)
    const struct {
        int observer;
        DominantResult expected;
    } cases[] = {{1, {6402.756414817, 91.666666667, 1.0}}, {2, {69673.602639670, 91.666666667, 1.0}}};
    for (const auto& c : cases) {
        const Outcome out = Absolute(c.observer, 0.8, 0.15, &white);
        EXPECT_EQ(out.status, 1);
        ExpectResult("observer " + std::to_string(c.observer), c.expected, out.result);
    }
}

TEST(Absolute, EveryLocusPointIsItsOwnWavelengthAtFullPurity) {
    const struct {
        int observer;
        int lastNm;
    } observers[] = {{1, 699}, {2, 701}};
    for (const auto& o : observers) {
        const std::vector<Chromaticity> locus = ChromaticitiesFromData(o.observer == 2 ? kData10Degree : kData2Degree);
        // The table must run from 360 to 701 nm in steps of 1 nm, which makes 342 points. The size
        // is asserted before the loop because 701 nm reads index 341, the last one.
        ASSERT_EQ(locus.size(), 342u);
        for (int nm = 360; nm <= o.lastNm; ++nm) {
            const Outcome out = Absolute(o.observer, locus[nm - 360].x, locus[nm - 360].y);
            const std::string title = "observer " + std::to_string(o.observer) + " " + std::to_string(nm) + " nm";
            EXPECT_EQ(out.status, 1) << title;
            ExpectResult(title, {static_cast<double>(nm), 100.0, 1.0}, out.result, true);
        }
    }
}

// The sign and the wavelength come from the far side of the white, but the purity is still
// measured towards the purple line. A sample on that line is therefore at 100 percent, just as a
// locus point is.
TEST(Absolute, PointsOnThePurpleSideAreComplementary) {
    // The 2 degree points at 700 and 701 nm lie beyond the direction of the last wavelength, 699 nm.
    const double end[2] = {0.7346900904285925, 0.2653099095714075};
    const Outcome beyond = Absolute(1, end[0], end[1]);
    EXPECT_EQ(beyond.status, 1);
    ExpectResult("2 deg 700/701 nm point", {-493.885941129, 100.0, -1.0}, beyond.result);
    EXPECT_TRUE(Same("2 deg 700/701 nm purity", 100.0, beyond.result.purity));

    const double x0 = 0.17556023175572394, y0 = 0.005293837011448581;
    // The midpoint is about (0.4551, 0.1353). Lying on the straight line between the two ends, it
    // must give full purity without being a point of the table.
    const Outcome middle = Absolute(1, (x0 + end[0]) / 2.0, (y0 + end[1]) / 2.0);
    EXPECT_EQ(middle.status, 1);
    ExpectResult("purple line midpoint", {-515.007821480, 100.0, -1.0}, middle.result);
    EXPECT_TRUE(Same("purple line midpoint purity", 100.0, middle.result.purity));
}

// Each case departs from the reference call in a way that must not show in the result. The odd
// values would betray a wrong read: a NaN Y would spread into the sums, address 1 cannot be read,
// and a null white fails once it is selected. 0x10000 has zero in its low 16 bits, so it counts as
// whiteSelect 0.
TEST(Absolute, ArgumentsThatDoNotChangeTheResult) {
    const XyzTriple equalEnergy = {100.0, 100.0, 100.0};
    const YxyTriple sample = {50.0, 0.45, 0.41};
    const YxyTriple sampleWithoutY = {kNaN, 0.45, 0.41};
    const ColorData data = {3, &sample};
    const ColorData dataWithoutY = {3, &sampleWithoutY};
    const auto& absolute = Plugin().absolute;
    DominantResult reference;
    ASSERT_EQ(absolute(1, 0, &data, nullptr, nullptr, &reference), 1);
    const struct {
        const char* title;
        int observer, whiteSelect;
        const ColorData* data;
        const void* reserved;
        const XyzTriple* white;
    } cases[] = {
        {"white (100, 100, 100)", 1, 1, &data, nullptr, &equalEnergy},
        {"whiteSelect 0x10000 reads no white", 1, 0x10000, &data, nullptr, nullptr},
        {"reserved pointer is never read", 1, 0, &data, reinterpret_cast<const void*>(std::uintptr_t{1}), nullptr},
        {"sample Y is never read", 1, 0, &dataWithoutY, nullptr, nullptr},
        {"observer 0 is the 2 degree observer", 0, 0, &data, nullptr, nullptr},
        {"observer 0x10001 is the 2 degree observer", 0x10001, 0, &data, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        DominantResult result;
        EXPECT_EQ(absolute(c.observer, c.whiteSelect, c.data, c.reserved, c.white, &result), 1) << c.title;
        ExpectResult(c.title, reference, result, true);
    }
    // The 10 degree observer needs its own reference, since this sample gives 579.273 nm there and
    // 583.301 nm for the 2 degree observer. Only the low 16 bits count, so 0x10002 reads as 2.
    DominantResult tenDegree, tenDegreeHigh;
    ASSERT_EQ(absolute(2, 0, &data, nullptr, nullptr, &tenDegree), 1);
    ASSERT_EQ(absolute(0x10002, 0, &data, nullptr, nullptr, &tenDegreeHigh), 1);
    ExpectResult("observer 0x10002 is the 10 degree observer", tenDegree, tenDegreeHigh, true);
}

TEST(Absolute, SamplesAtTheEdgesOfWhatIsAccepted) {
    // One step above 1/3 is about 5.6e-17, and the locus lies about 0.33 away in this direction,
    // so the purity is near 1.7e-14 percent: tiny, but not zero. Only a sample exactly at the
    // white is refused.
    const Outcome besideWhite = Absolute(1, std::nextafter(kThird, 1.0), kThird);
    EXPECT_EQ(besideWhite.status, 1) << "one unit in the last place from the white";
    EXPECT_GT(besideWhite.result.purity, 0.0);
    EXPECT_LT(besideWhite.result.purity, 1e-12);

    // Purity is not capped at 100. The sample is about 4.667 from the white and the boundary about
    // 0.3355 in the same direction, a ratio of 13.91 or 1391 percent.
    const Outcome edge = Absolute(1, 5.0, 0.3);
    EXPECT_EQ(edge.status, 1) << "x = 5 passes the range test";
    EXPECT_TRUE(Near("x = 5 wavelength", 611.0, edge.result.wavelength, 1.0));
    EXPECT_TRUE(Near("x = 5 purity", 1391.0, edge.result.purity, 1.0));
}

// `white` is passed in every case, but it counts only where whiteSelect is 1. Where it is left as
// {}, its sum of zero would itself be a failure if it were read.
struct FailureCase {
    const char* title;
    int observer;
    int whiteSelect;
    bool nullData;
    std::uint16_t kind;
    YxyTriple sample;
    XyzTriple white;
    DominantResult expected;
};

// Two patterns of slots are told apart: kAtWhite for a sample that coincides with the white, and
// kAllInvalid for the other failures. The white on the 701 nm point expects kAllInvalid even
// though the sample coincides with it.
TEST(Absolute, FailuresReportStatusZeroAndInvalidSlots) {
    const double end2x = 0.7346900904285925, end2y = 0.2653099095714075;
    // Whites are given as X, Y, Z, so the chromaticity has to be worked out. {25, -75, 150} sums
    // to 100 and gives (0.25, -0.75); from there neither the direction to (0.5, -1.0) nor its
    // opposite meets the locus. {0, 0, inf} needs a test of the sum itself, because 0 / inf is a
    // finite 0 for both x and y.
    const FailureCase cases[] = {
        {"kind 2", 1, 0, false, 2, {50, 0.45, 0.41}, {}, kAllInvalid},
        {"kind 0xFFFF", 1, 0, false, 0xFFFF, {50, 0.45, 0.41}, {}, kAllInvalid},
        {"sample y = -6", 1, 0, false, 3, {50, 0.3, -6.0}, {}, kAllInvalid},
        {"sample x = -6", 1, 0, false, 3, {50, -6.0, 0.3}, {}, kAllInvalid},
        {"sample x = +inf", 1, 0, false, 3, {50, kInf, 0.3}, {}, kAllInvalid},
        {"sample at the white", 1, 0, false, 3, {50, kThird, kThird}, {}, kAtWhite},
        {"sample at the white, 10 deg", 2, 0, false, 3, {50, kThird, kThird}, {}, kAtWhite},
        {"white (100,100,100) and sample at it", 1, 1, false, 3, {50, kThird, kThird}, {100, 100, 100}, kAtWhite},
        {"white on the 2 deg 701 nm point, sample there",
         1,
         1,
         false,
         3,
         {50, end2x, end2y},
         {end2x, end2y, 1.0 - end2x - end2y},
         kAllInvalid},
        // Mended: a white with no chromaticity, or a non-finite one, fails instead of succeeding.
        {"white sum zero", 1, 1, false, 3, {50, 0.45, 0.41}, {0, 0, 0}, kAllInvalid},
        {"white sum negative", 1, 1, false, 3, {50, 0.45, 0.41}, {-1, -2, -3}, kAllInvalid},
        {"white sum below DBL_EPSILON", 1, 1, false, 3, {50, 0.45, 0.41}, {1e-17, 0, 0}, kAllInvalid},
        {"white X infinite", 1, 1, false, 3, {50, 0.45, 0.41}, {kInf, 100, 100}, kAllInvalid},
        {"white Y infinite", 2, 1, false, 3, {50, 0.45, 0.41}, {100, kInf, 100}, kAllInvalid},
        {"white Z NaN", 1, 1, false, 3, {50, 0.45, 0.41}, {100, 100, kNaN}, kAllInvalid},
        // Mended: a sum that overflows is no white (0, 0).
        {"white sum overflows", 1, 1, false, 3, {50, 0.45, 0.41}, {1e308, 1e308, 1e308}, kAllInvalid},
        {"white Z infinite alone", 2, 1, false, 3, {50, 0.45, 0.41}, {0, 0, kInf}, kAllInvalid},
        {"sample x NaN", 1, 0, false, 3, {50, kNaN, 0.41}, {}, kAllInvalid},
        {"sample y NaN", 2, 0, false, 3, {50, 0.45, kNaN}, {}, kAllInvalid},
        {"white far below the locus: no direction brackets the sample",
         1,
         1,
         false,
         3,
         {50, 0.5, -1.0},
         {25, -75, 150},
         kAllInvalid},
        {"null data", 1, 0, true, 3, {}, {}, kAllInvalid},
    };
    for (const FailureCase& c : cases) {
        const ColorData data = {c.kind, &c.sample};
        // Set afresh for each case, so that slots written by an earlier call cannot satisfy a
        // later comparison.
        DominantResult result = {-1.0, -1.0, -1.0};
        const int status =
            Plugin().absolute(c.observer, c.whiteSelect, c.nullData ? nullptr : &data, nullptr, &c.white, &result);
        EXPECT_EQ(status, 0) << c.title;
        ExpectResult(c.title, c.expected, result, true);
    }
}

// Every white of 16 special values in each of X, Y and Z: whenever (X + Y) + Z is not a finite number of
// at least DBL_EPSILON, the call fails with three kInvalid, whatever the sample.
TEST(Absolute, AWhiteWithoutAFiniteSumIsNoWhite) {
    // Three nested loops over 16 values give 4096 whites, each tried with both observers unless
    // its sum is usable.
    const double special[16] = {0.0,   -0.0,   1.0,     -1.0,     100.0, 1e-17, DBL_MIN, 4.9e-324,
                                1e308, -1e308, DBL_MAX, -DBL_MAX, kInf,  -kInf, kNaN,    0.3};
    int failures = 0;
    for (const double X : special) {
        for (const double Y : special) {
            for (const double Z : special) {
                // The order of addition is part of the rule. With X = Y = 1e308 and Z = -1e308
                // this sum overflows to infinity and the white must fail, while X + (Y + Z) would
                // give a finite 1e308.
                const double sum = (X + Y) + Z;
                // The condition names the usable sums and skips them. A NaN sum makes both
                // comparisons false, so it goes on to be tested as a failure; a condition written
                // for the unusable sums could miss it.
                if (sum >= DBL_EPSILON && sum <= DBL_MAX) continue;
                const XyzTriple white = {X, Y, Z};
                for (const int observer : {1, 2}) {
                    const Outcome out = Absolute(observer, 0.45, 0.41, &white);
                    ASSERT_EQ(out.status, 0) << X << " " << Y << " " << Z;
                    ExpectResult("white without a sum", kAllInvalid, out.result, true);
                    ++failures;
                }
            }
        }
    }
    // Guards against a loop that skips nearly everything and passes without testing. Each failing
    // white counts twice, once per observer.
    EXPECT_GT(failures, 2000);
}

// With a null result there is nowhere to report, so the status alone is checked. In the other two
// calls the result pointer is valid and all three slots must be marked invalid.
TEST(Absolute, NullPointersAreNeverWrittenThrough) {
    const YxyTriple sample = {50, 0.45, 0.41};
    const ColorData data = {3, &sample};
    // The kind is the accepted 3, so the failure can come only from the null value pointer.
    const ColorData noValues = {3, nullptr};
    DominantResult result = {-1.0, -1.0, -1.0};
    EXPECT_EQ(Plugin().absolute(1, 0, &data, nullptr, nullptr, nullptr), 0) << "null result";
    EXPECT_EQ(Plugin().absolute(1, 1, &data, nullptr, nullptr, &result), 0) << "null white when selected";
    ExpectResult("null white when selected", kAllInvalid, result, true);
    result = {-1.0, -1.0, -1.0};
    EXPECT_EQ(Plugin().absolute(1, 0, &noValues, nullptr, nullptr, &result), 0) << "null sample";
    ExpectResult("null sample", kAllInvalid, result, true);
}

}  // namespace
}  // namespace calcframe_test
