// Forward calculation internals: the unsigned wavelength, and the geometric failures.
#include <string>

#include "engine/reference/dominant.h"
#include "plugin/observer_argument.h"
#include "engine/numeric.h"
#include "test_support.h"

namespace calcframe {
namespace {

using calcframe_test::ExpectResult;
using calcframe_test::kAllInvalid;

TEST(FindDominant, LeavesTheSignOutOfTheWavelengthSlot) {
    DominantResult result;
    ASSERT_EQ(CheckedFindDominant({50.0, 0.30, 0.20}, kEqualEnergyWhite, result, ObserverFromArgument(1)), 1);
    ExpectResult("(0.30, 0.20) 2 deg E", {563.716722028, 46.268695053, -1.0}, result);
}

TEST(FindDominant, GeometricFailures) {
    const LocusPoint& p0 = kLocusCie1931[0];
    const LocusPoint& p341 = kLocusCie1931[kPurpleEnd];
    const struct {
        const char* title;
        YxyTriple white;
        YxyTriple sample;
    } cases[] = {
        // The white on the purple line: a complementary sample's ray never leaves that line (D1 = 0).
        {"white on the purple line", {0.0, (p0.x + p341.x) / 2.0, (p0.y + p341.y) / 2.0}, {0.0, 0.3, -0.2}},
        // Far below the locus the opposite direction of a purple-side sample is brighter than every
        // locus direction, so the downward search finds no entry and must stop at entry 0.
        {"white far below the locus", {0.0, 0.25, -0.75}, {0.0, 0.5, -1.0}},
    };
    for (const auto& c : cases) {
        HueAngleTable angles;
        ASSERT_EQ(BuildHueAngles(kLocusCie1931, c.white, angles), 1) << c.title;
        DominantResult result = {-1.0, -1.0, -1.0};
        EXPECT_EQ(FindDominant(kObservers[0], c.sample, c.white, angles, result), 0) << c.title;
        ExpectResult(c.title, kAllInvalid, result, true);
    }
}

}  // namespace
}  // namespace calcframe
