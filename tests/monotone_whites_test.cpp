// The ranges the fast path bisects, recomputed here in every rounding mode: the table before its clamps
// falls over each of them by more than the guard margin's share. (That the committed table is what its
// tool writes is the generated_files_are_current test.)
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/reference/hue_angles.h"
#include "plugin/observer_argument.h"
#include "engine/fast/hue_order.h"
#include "generated/monotone_whites.h"

namespace calcframe {
namespace {

TEST(MonotoneWhites, EachRangeFallsStrictlyInEveryRoundingMode) {
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const MonotoneWhite& w : kMonotoneWhites) {
            const SpectralLocus& locus = kObservers[w.observer].locus;
            const YxyTriple white = {0.0, w.x, w.y};
            HueOrder order(locus, white);
            for (const LocusPoint& p : locus) ASSERT_FALSE(p.x == w.x && p.y == w.y) << "white on a locus point";
            // Steps of more than half the margin, in degrees: ten thousand times the angles' error.
            for (int i = w.down; i < w.up; ++i) {
                ASSERT_GT(order.Raw(i) - order.Raw(i + 1), kHueGuard * kDegreesPerRadian / 2)
                    << "mode " << mode << ", entry " << i;
            }
            // And the table path itself leaves those entries as they were.
            HueAngleTable angles;
            ASSERT_EQ(BuildHueAngles(locus, white, angles), 1);
            for (int i = w.down; i <= w.up; ++i) ASSERT_EQ(angles[i], order.Raw(i)) << "entry " << i;
        }
        std::fesetround(FE_TONEAREST);
    }
}

}  // namespace
}  // namespace calcframe
