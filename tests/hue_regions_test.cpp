// The cells of the white-point plane and their ranges: every cell re-certified here, and, from whites
// drawn in them, the table before its clamps falling strictly over the cell's range in every rounding
// mode. (That the committed table is what its tool writes is the generated_files_are_current test.)
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "engine/reference/hue_angles.h"
#include "plugin/observer_argument.h"
#include "engine/fast/hue_order.h"
#include "engine/fast/search_range.h"
#include "engine/numeric.h"

namespace calcframe {
namespace {

// The tool's certification, in C++.
class Cell {
public:
    Cell(const SpectralLocus& locus, int cx, int cy) : locus_(locus) {
        const double xs[2] = {(kHueRegionFirstColumn + cx) / 64.0, (kHueRegionFirstColumn + cx + 1) / 64.0};
        const double ys[2] = {(kHueRegionFirstRow + cy) / 64.0, (kHueRegionFirstRow + cy + 1) / 64.0};
        for (int k = 0; k < 4; ++k) corners_[k][0] = xs[k / 2], corners_[k][1] = ys[k % 2];
    }

    // The cross product of directions i and j certified below -margin |d_i| |d_j| all over the cell.
    bool Clockwise(int i, int j) const {
        double di = 0.0, dj = 0.0;
        for (const auto& c : corners_) {
            di = std::max(di, std::hypot(locus_[i].x - c[0], locus_[i].y - c[1]));
            dj = std::max(dj, std::hypot(locus_[j].x - c[0], locus_[j].y - c[1]));
        }
        const double limit = -kHueRegionMargin * di * dj * (1 + 1e-6);
        for (const auto& c : corners_) {
            const double p = (locus_[i].x - c[0]) * (locus_[j].y - c[1]),
                         q = (locus_[i].y - c[1]) * (locus_[j].x - c[0]);
            if (!((p - q) + 0x1p-50 * (std::fabs(p) + std::fabs(q)) < limit)) return false;
        }
        return true;
    }

    bool Step(int i) const {
        const int j = (i + 1) % kLocusSize;
        return (locus_[i].x == locus_[j].x && locus_[i].y == locus_[j].y) || Clockwise(i, j);
    }

    int Winding() const {
        double turn = 0.0;
        for (int i = 0; i < kLocusSize; ++i) {
            const LocusPoint& a = locus_[i];
            const LocusPoint& b = locus_[(i + 1) % kLocusSize];
            const double ax = a.x - corners_[0][0], ay = a.y - corners_[0][1];
            const double bx = b.x - corners_[0][0], by = b.y - corners_[0][1];
            turn += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        }
        return static_cast<int>(std::lround(-turn / (2 * kPi)));
    }

private:
    const SpectralLocus& locus_;
    double corners_[4][2];
};

// Whether the committed range [down, up] of a cell is certified: the whole table, or a range each of
// whose steps turns clockwise and whose directions lie clockwise of the 360-nm one within half a turn.
bool Certified(const SpectralLocus& locus, int last, int cx, int cy, int up, int down, bool clear) {
    const Cell cell(locus, cx, cy);
    if (clear) {  // no locus point has this cell
        for (const LocusPoint& p : locus) {
            if (std::floor(p.x * 64) == kHueRegionFirstColumn + cx && std::floor(p.y * 64) == kHueRegionFirstRow + cy) {
                return false;
            }
        }
    }
    if (up == kAnchorIndex && down == kAnchorIndex) return true;  // nothing claimed
    if (up == last && down == 0) {  // the whole table: certified whole, or by the part's rule below
        bool all = true;
        for (int i = 0; i < kLocusSize && all; ++i) all = cell.Step(i);
        if (all && cell.Winding() == 1) return true;
    }
    for (int i = std::max(down, 1); i <= up; ++i) {
        if (!cell.Clockwise(0, i)) return false;
    }
    for (int i = down; i < up; ++i) {
        if (!cell.Step(i)) return false;
    }
    return true;
}

TEST(HueRegions, EveryCellIsCertifiedHereToo) {
    int ranges = 0;
    for (const bool ten : {false, true}) {
        const std::int32_t observer = ten ? kObserver10Degree : kObserver2Degree;
        for (int cx = 0; cx < kHueRegionColumns; ++cx) {
            for (int cy = 0; cy < kHueRegionRows; ++cy) {
                const YxyTriple centre = {0.0, (kHueRegionFirstColumn + cx + 0.5) / 64.0,
                                          (kHueRegionFirstRow + cy + 0.5) / 64.0};
                int up = 0, down = 0;
                bool clear = false;
                HueRegionRange(ObserverFromArgument(observer), centre, up, down, clear);
                ranges += up != down;
                EXPECT_TRUE(Certified(ObserverFromArgument(observer).locus, ObserverFromArgument(observer).lastIndex,
                                      cx, cy, up, down, clear))
                    << "observer " << observer << " cell " << cx << ", " << cy << ": " << down << " to " << up;
            }
        }
    }
    EXPECT_GT(ranges, 5000);
}

TEST(HueRegions, FromTheirWhitesTheTableFallsStrictly) {
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> x(-0.25, 1.0), y(-0.5, 0.9);
    int checked = 0;
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (int n = 0; n < 3000; ++n) {
            const std::int32_t observer = n % 2 ? kObserver2Degree : kObserver10Degree;
            const YxyTriple white = {0.0, x(random), y(random)};
            int up = 0, down = 0;
            bool clear = false;
            HueRegionRange(ObserverFromArgument(observer), white, up, down, clear);
            if (up == down) continue;
            ASSERT_EQ(std::fesetround(mode), 0);
            HueOrder order(ObserverFromArgument(observer).locus, white);
            double previous = order.Raw(down);
            bool falls = true;
            for (int i = down + 1; i <= up && falls; ++i) {
                const double next = order.Raw(i);
                falls = previous - next > kHueGuard * kDegreesPerRadian / 2;
                previous = next;
            }
            std::fesetround(FE_TONEAREST);
            ASSERT_TRUE(falls) << "white " << white.x << ", " << white.y << ": " << down << " to " << up;
            ++checked;
        }
    }
    EXPECT_GT(checked, 5000);
}

}  // namespace
}  // namespace calcframe
