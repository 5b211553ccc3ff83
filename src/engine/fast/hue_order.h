// The hue-angle table's comparisons decided from the geometry, without its arc tangents.
//
// Seen from the white, entry i of the table is first - cw(i): first is entry 0's angle and cw(i) the
// clockwise angle from entry 0's direction d0 to entry i's direction d_i, in [0, 360). So
// angles[i] < angles[j] exactly when cw(i) > cw(j), and the order of two clockwise angles follows from
// two signs of cross products: the side of the d0 line each direction lies on, then, on the same side,
// which of the two comes first.
//
// Outside a guard band of kHueGuard L1(a) L1(b) the sign of a computed cross product is the exact one,
// and the two directions are far enough apart that the reference's computed angles compare as the
// geometry does, in every rounding mode (docs/fast-path.md, lemmas 1 to 3). Inside the band, both angles
// are computed by the table's own expressions and compared as doubles: every answer HueOrder gives is
// the answer the table's doubles give. A direction near the d0 line is always in the band: that is
// where the table moves angles by 360.
#pragma once

#include <cmath>
#include <cstdint>

#include "calcframe/calcframe.h"
#include "engine/numeric.h"
#include "locus/observer.h"

namespace calcframe {

constexpr double kHueGuard = 0x1p-33;  // radians: the one guard margin (docs/fast-path.md, section 3)

struct Direction {
    double x, y;
};

class HueOrder {
public:
    // `guard` is kHueGuard but in the test that shows a narrower band lets wrong answers through.
    HueOrder(const SpectralLocus& locus, const YxyTriple& white, double guard = kHueGuard)
        : locus_(locus), xw_(white.x), yw_(white.y), guard_(guard), d0_(At(0)), l0_(L1(d0_)) {}

    // The direction of entry i, by the table's own subtraction.
    [[nodiscard]] Direction At(int i) const { return {locus_[i].x - xw_, locus_[i].y - yw_}; }

    // Entry 0, the 360-nm direction's angle, computed when first asked for.
    double First() {
        if (!haveFirst_) {
            first_ = std::atan2(d0_.y, d0_.x) * kDegreesPerRadian;
            if (first_ < 0.0) first_ += 360.0;
            haveFirst_ = true;
        }
        return first_;
    }

    // Whether `a`, the angle of v as the table computes it (atan2, in [0, 360)), exceeds entry 0: from
    // the half-planes of the x axis and the side of d0, with the same guard; else from the values.
    bool AfterFirst(Direction v, double a) {
        const int h0 = XSide(d0_);
        const int hv = XSide(v);
        if (h0 >= 0 && hv >= 0) {
            if (h0 != hv) return hv > h0;
            const double c = Cross(d0_, v);
            const double band = guard_ * l0_ * L1(v);
            if (c > band) return true;  // v lies counter-clockwise of d0, within the same half
            if (c < -band) return false;
        }
        return a > First();
    }

    // Entry i of the table before its clamps, by the table's own expression.
    double Raw(int i) {
        if (i == 0) return First();
        const Direction d = At(i);
        double a = std::atan2(d.y, d.x) * kDegreesPerRadian;
        if (a < 0.0) a += 360.0;
        if (AfterFirst(d, a)) a -= 360.0;
        return a;
    }

    // The side of the d0 line: 0 when cw is in (0, 180), 1 in (180, 360), -1 when too close to tell.
    [[nodiscard]] int Side(Direction v) const {
        const double c = Cross(d0_, v);
        const double band = guard_ * l0_ * L1(v);
        if (c < -band) return 0;
        if (c > band) return 1;
        return -1;
    }

    // -1: cw(u) < cw(v); +1: cw(u) > cw(v); 0: too close to tell (or equal).
    [[nodiscard]] int Compare(Direction u, int sideU, Direction v, int sideV) const {
        if (sideU < 0 || sideV < 0) return 0;
        if (sideU != sideV) return sideU < sideV ? -1 : 1;
        const double c = Cross(u, v);
        const double band = guard_ * L1(u) * L1(v);
        if (c < -band) return -1;  // v lies clockwise of u
        if (c > band) return 1;
        return 0;
    }

    // angles-before-clamps[i] <= theta, theta being the angle whose clockwise angle from d0 is target's.
    bool AtMost(int i, double theta, Direction target, int targetSide) {
        const Direction d = At(i);
        const int order = Compare(d, Side(d), target, targetSide);
        return order != 0 ? order > 0 : Raw(i) <= theta;
    }
    bool AtLeast(int i, double theta, Direction target, int targetSide) {
        const Direction d = At(i);
        const int order = Compare(d, Side(d), target, targetSide);
        return order != 0 ? order < 0 : Raw(i) >= theta;
    }
    // raw[i] < raw[j].
    bool Less(int i, int j) {
        const Direction a = At(i);
        const Direction b = At(j);
        const int order = Compare(a, Side(a), b, Side(b));
        return order != 0 ? order > 0 : Raw(i) < Raw(j);
    }

    static double L1(Direction v) { return std::fabs(v.x) + std::fabs(v.y); }

    // Above the x axis (angles in (0, 180)): 0; below: 1; too close to tell: -1.
    [[nodiscard]] int XSide(Direction v) const {
        const double band = guard_ * L1(v);
        if (v.y > band) return 0;
        if (v.y < -band) return 1;
        return -1;
    }
    static double Cross(Direction a, Direction b) { return a.x * b.y - a.y * b.x; }

private:
    const SpectralLocus& locus_;
    double xw_, yw_, guard_;
    Direction d0_;
    double l0_;
    double first_ = 0.0;
    bool haveFirst_ = false;
};

}  // namespace calcframe
