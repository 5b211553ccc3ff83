// The hue-angle table: worked angles, the monotone clamp and the white on a locus point.
#include <cmath>
#include <string>
#include <vector>

#include "engine/reference/hue_angles.h"
#include "plugin/observer_argument.h"
#include "engine/numeric.h"
#include "locus/chromaticity.h"
#include "test_support.h"

namespace calcframe {
namespace {

using calcframe_test::kNineDecimals;
using calcframe_test::Near;
using calcframe_test::Same;

// Directions of the locus points on the branch ending at the 360-nm direction, before any clamp.
void RawAngles(const SpectralLocus& locus, const YxyTriple& white, double (&raw)[kLocusSize]) {
    for (int i = 0; i < kLocusSize; ++i) {
        double a = std::atan2(locus[i].y - white.y, locus[i].x - white.x) * kDegreesPerRadian;
        // atan2 gives -180 to 180, so a negative angle is first lifted into 0 to 360, and then
        // anything above entry 0 drops a full turn. For E at 2 degrees entry 339 goes from -9.62
        // to 350.38 and, being above 244.31, back to -9.62. The two steps can round, so the exact
        // comparisons below depend on this order.
        if (a < 0.0) a += 360.0;
        if (i > 0 && a > raw[0]) a -= 360.0;
        raw[i] = a;
    }
}

YxyTriple WhiteFromXyz(const XyzTriple& w) {
    Xy xy{};
    ChromaticityOf(w, xy);
    return {w.Y, xy.x, xy.y};
}

// The index counts table entries, not nanometres: entry 0 is 360 nm, so 190 stands for 550 nm.
struct Angle {
    int index;
    double degrees;
};

// An empty expected list is allowed; such a case is held only to the comparison with the unclamped
// angles.
struct AngleCase {
    const char* title;
    int observer;
    YxyTriple white;
    std::vector<Angle> expected;
};

// Each case is checked twice: a few entries against worked values to nine decimals, then the whole
// table exactly against RawAngles, which can only match if no clamp changed an entry. The white
// (0.32, 0.08) passes here with the 10 degree locus but is clamped with the 2 degree one in the
// next test.
TEST(HueAngles, WorkedAnglesForWellInsideWhitesNeedNoClamp) {
    const AngleCase cases[] = {
        {"E, 2 deg",
         1,
         kEqualEnergyWhite,
         {{0, 244.314416674}, {190, 95.051212283}, {339, -9.619286154}, {340, -9.619291338}, {341, -9.619291338}}},
        {"E, 10 deg",
         2,
         kEqualEnergyWhite,
         {{0, 244.254336689}, {190, 87.476040994}, {339, -7.897616823}, {341, -7.898281063}}},
        {"D65, 2 deg",
         1,
         WhiteFromXyz(calcframe_test::kD65),
         {{0, 247.037284242}, {190, 91.753697490}, {339, -8.586353965}}},
        {"(0.32, 0.08), 10 deg", 2, {0.0, 0.32, 0.08}, {}},
    };
    for (const AngleCase& c : cases) {
        HueAngleTable angles;
        // Asserted, not just expected, because a failed build leaves the table partly written and
        // the comparisons below would read it.
        ASSERT_EQ(BuildHueAngles(ObserverFromArgument(c.observer).locus, c.white, angles), 1) << c.title;
        for (const Angle& e : c.expected) {
            EXPECT_TRUE(Near(std::string(c.title) + " A[" + std::to_string(e.index) + "]", e.degrees, angles[e.index],
                             kNineDecimals));
        }
        double raw[kLocusSize];
        RawAngles(ObserverFromArgument(c.observer).locus, c.white, raw);
        for (int i = 0; i < kLocusSize; ++i) {
            EXPECT_TRUE(Same(std::string(c.title) + " unclamped A[" + std::to_string(i) + "]", raw[i], angles[i]));
        }
    }
}

TEST(HueAngles, ClampFlattensTurnBacksTowardsTheAnchor) {
    const YxyTriple white = {0.0, 0.32, 0.08};
    HueAngleTable angles;
    ASSERT_EQ(BuildHueAngles(kLocusCie1931, white, angles), 1);
    double raw[kLocusSize];
    RawAngles(kLocusCie1931, white, raw);
    EXPECT_TRUE(Near("A[19]", 207.220107033, angles[19], kNineDecimals));
    EXPECT_TRUE(Near("A[39]", 207.148727490, angles[39], kNineDecimals));
    for (int i = 0; i < kLocusSize; ++i) {
        const std::string title = "A[" + std::to_string(i) + "]";
        // Below the anchor an entry smaller than its neighbour on the anchor side takes that
        // neighbour's value, so a whole run ends up equal to the entry that closes it. Entries 19
        // and 39 close the runs and keep their own raw angle.
        if (i >= 14 && i <= 18) {
            EXPECT_TRUE(Same(title + " raised to A[19]", angles[19], angles[i]));
            // Strictly less, so the run is shown to have really been raised and not to have been
            // level already.
            EXPECT_LT(raw[i], angles[i]) << title;
        } else if (i >= 34 && i <= 38) {
            EXPECT_TRUE(Same(title + " raised to A[39]", angles[39], angles[i]));
            EXPECT_LT(raw[i], angles[i]) << title;
        } else {
            EXPECT_TRUE(Same(title + " unchanged", raw[i], angles[i]));
        }
    }
}

TEST(HueAngles, WhiteNearTheLongWavelengthEdgeFlattensMoreThanAHundredEntries) {
    for (int observer : {1, 2}) {
        HueAngleTable angles;
        ASSERT_EQ(BuildHueAngles(ObserverFromArgument(observer).locus, {0.0, 0.5, 0.5}, angles), 1);
        int flattened = 0;
        for (int i = kAnchorIndex + 1; i < kLocusSize; ++i) {
            EXPECT_LE(angles[i], angles[i - 1]) << "observer " << observer << " entry " << i;
            // Exact equality is meant: a clamped entry is a copy of its neighbour.
            if (angles[i] == angles[i - 1]) ++flattened;
        }
        EXPECT_GT(flattened, 100) << "observer " << observer;
        for (int i = 1; i < kLocusSize; ++i) EXPECT_LE(angles[i], angles[i - 1]);
        // The table spans less than one full turn, so no direction can appear at both ends.
        for (int i = 1; i < kLocusSize; ++i) EXPECT_GT(angles[i], angles[0] - 360.0);
    }
}

TEST(HueAngles, WhiteOnALocusPointStopsTheBuild) {
    const double sentinel = -12345.0;
    HueAngleTable angles;
    for (double& a : angles) a = sentinel;
    const YxyTriple white = {0.0, kLocusCie1931[341].x, kLocusCie1931[341].y};
    EXPECT_EQ(BuildHueAngles(kLocusCie1931, white, angles), 0);
    double raw[kLocusSize];
    RawAngles(kLocusCie1931, white, raw);
    // The white was taken from entry 341, but entry 340 holds the same point and is met first.
    // Entries 0 to 339 therefore keep their raw angles, 340 gets the marker and 341 still holds
    // the sentinel.
    for (int i = 0; i < 340; ++i) EXPECT_TRUE(Same("kept A[" + std::to_string(i) + "]", raw[i], angles[i]));
    EXPECT_TRUE(Same("A[340]", kInvalid, angles[340]));
    EXPECT_TRUE(Same("A[341] not written", sentinel, angles[341]));

    // Every locus point of either observer, taken as the white, fails the build.
    for (int observer : {1, 2}) {
        const SpectralLocus& locus = ObserverFromArgument(observer).locus;
        for (int i = 0; i < kLocusSize; ++i) {
            EXPECT_EQ(BuildHueAngles(locus, {0.0, locus[i].x, locus[i].y}, angles), 0)
                << "observer " << observer << " entry " << i;
        }
    }
}

}  // namespace
}  // namespace calcframe
