// The numbers the fast path's argument rests on (docs/fast-path.md), measured here on the engine's own
// directions in all four rounding modes: the error of a cross product in doubles, the error of the
// runtime's atan2, and the error of a computed hue angle, each against its stated bound.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/fast/hue_order.h"
#include "engine/numeric.h"
#include "plugin/observer_argument.h"

namespace calcframe {
namespace {

struct Mode {
    int mode;
    const char* name;
    double unit;  // the unit roundoff u: 2^-53 to nearest, 2^-52 directed
};
constexpr Mode kModes[] = {{FE_TONEAREST, "to nearest", 0x1p-53},
                           {FE_UPWARD, "upward", 0x1p-52},
                           {FE_DOWNWARD, "downward", 0x1p-52},
                           {FE_TOWARDZERO, "toward zero", 0x1p-52}};

// Directions as the engine forms them: a locus point (or a sample) minus a white, whites from next to
// the locus to the edge of the fast path's domain, samples down to its smallest direction.
class Directions {
public:
    explicit Directions(unsigned seed) : random_(seed) {}

    // Never (0, 0): the engine fails a white on a locus point, and a sample at the white, before it.
    Direction Next() {
        Direction v = Any();
        while (v.x == 0.0 && v.y == 0.0) v = Any();
        return v;
    }

private:
    Direction Any() {
        const SpectralLocus& locus =
            ObserverFromArgument(random_() % 2 == 0 ? kObserver2Degree : kObserver10Degree).locus;
        const LocusPoint& p = locus[random_() % kLocusSize];
        const double scale = std::ldexp(1.0, -static_cast<int>(random_() % 60));
        switch (random_() % 4) {
            case 0:
                return {p.x - Uniform(-1e3, 1e3), p.y - Uniform(-1e3, 1e3)};
            case 1:
                return {p.x - (p.x + scale * Uniform(-1, 1)), p.y - (p.y + scale * Uniform(-1, 1))};
            case 2:
                return {std::ldexp(Uniform(-1, 1), -400 + static_cast<int>(random_() % 400)),
                        std::ldexp(Uniform(-1, 1), -400 + static_cast<int>(random_() % 400))};
            default:
                return {p.x - Uniform(0.0, 0.8), p.y - Uniform(0.0, 0.9)};
        }
    }

    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
    std::mt19937 random_;
};

// f(v) computed in rounding mode `mode`, through memory on both sides, so that the compiler can neither
// reuse a value computed in another mode nor move the arithmetic across fesetround.
template <class F>
[[gnu::noinline]] double InMode(int mode, Direction v, F f) {
    volatile double x = v.x, y = v.y;
    std::fesetround(mode);
    volatile double result = f(Direction{x, y});
    std::fesetround(FE_TONEAREST);
    return result;
}

// a x b exactly, as a long double: each product split exactly into a double and its error by fma.
long double ExactCross(Direction a, Direction b) {
    const double p = a.x * b.y, q = a.y * b.x;
    const double ep = std::fma(a.x, b.y, -p), eq = std::fma(a.y, b.x, -q);
    return (static_cast<long double>(p) - q) + (static_cast<long double>(ep) - eq);
}

TEST(FastPathBounds, ACrossProductInDoublesIsWithinItsBoundInEachMode) {
    for (const Mode& m : kModes) {
        Directions directions(11);
        double worst = 0.0;  // |computed - exact| / (L1(a) L1(b))
        for (int n = 0; n < 400000; ++n) {
            const Direction a = directions.Next(), b = directions.Next();
            const long double exact = ExactCross(a, b);  // in round-to-nearest: fma's error term is exact
            const Direction ab = {a.x, a.y};
            const double computed = InMode(m.mode, b, [ab](Direction v) { return HueOrder::Cross(ab, v); });
            const long double scale = static_cast<long double>(HueOrder::L1(a)) * HueOrder::L1(b);
            worst = std::max(worst, static_cast<double>(std::fabs(computed - exact) / scale));
        }
        const double bound = 2 * m.unit + m.unit * m.unit;  // docs/fast-path.md, lemma 1
        std::printf("cross product, rounding %-11s: worst error %.3g L1 L1, bound %.3g (guard %.3g)\n", m.name, worst,
                    bound, kHueGuard);
        EXPECT_LE(worst, bound) << m.name;
        EXPECT_LT(bound, kHueGuard * 0x1p-17) << "the guard must dwarf the error";
    }
}

// The runtime's atan2 against atan2l (64-bit significand), in ulps of the double result.
TEST(FastPathBounds, TheRuntimesArcTangentIsWithinTheAssumedError) {
    if (std::numeric_limits<long double>::digits <= 53) GTEST_SKIP() << "no wider long double to measure against";
    constexpr double kAssumedUlps = 0x1p16;  // what the argument allows (lemma 2)
    for (const Mode& m : kModes) {
        Directions directions(13);
        double worst = 0.0;
        for (int n = 0; n < 400000; ++n) {
            const Direction v = directions.Next();
            const long double exact = std::atan2(static_cast<long double>(v.y), static_cast<long double>(v.x));
            const double computed = InMode(m.mode, v, [](Direction f) { return std::atan2(f.y, f.x); });
            const double ulp =
                std::fabs(std::nextafter(static_cast<double>(exact), INFINITY) - static_cast<double>(exact));
            worst = std::max(worst, static_cast<double>(std::fabs(computed - exact)) / ulp);
        }
        std::printf("atan2, rounding %-11s: worst error %.3g ulp (assumed at most %.0f)\n", m.name, worst,
                    kAssumedUlps);
        EXPECT_LE(worst, kAssumedUlps) << m.name;
    }
}

// A hue angle as the table computes it (atan2, x 57.29..., +360, -360, +180) against the exact one.
TEST(FastPathBounds, AComputedHueAngleIsWithinItsBound) {
    if (std::numeric_limits<long double>::digits <= 53) GTEST_SKIP() << "no wider long double to measure against";
    constexpr long double kExactDegreesPerRadian = 57.295779513082320876798154814105170332L;
    for (const Mode& m : kModes) {
        Directions directions(17);
        double worst = 0.0;  // degrees
        for (int n = 0; n < 400000; ++n) {
            const Direction v = directions.Next();
            const long double exact =
                std::atan2(static_cast<long double>(v.y), static_cast<long double>(v.x)) * kExactDegreesPerRadian;
            const int steps = n % 4;  // the adjustments an angle may go through
            const bool negative = exact < 0;
            const double a = InMode(m.mode, v, [steps](Direction f) {
                double angle = std::atan2(f.y, f.x) * kDegreesPerRadian;
                if (angle < 0.0) angle += 360.0;
                if (steps >= 1) angle -= 360.0;
                if (steps >= 2) angle += 180.0;
                return angle;
            });
            long double shifted = exact + (negative ? 360.0L : 0.0L);
            if (steps >= 1) shifted -= 360.0L;
            if (steps >= 2) shifted += 180.0L;
            worst = std::max(worst, static_cast<double>(std::fabs(a - shifted)));
        }
        // docs/fast-path.md, lemma 2: under 3e-13 degrees for an atan2 within a few ulps.
        std::printf("hue angle, rounding %-11s: worst error %.3g degrees\n", m.name, worst);
        EXPECT_LT(worst, 3e-13) << m.name;
        EXPECT_LT(2 * worst, kHueGuard * kDegreesPerRadian * 1e-3) << "the guard must dwarf the angles' error";
    }
}

}  // namespace
}  // namespace calcframe
