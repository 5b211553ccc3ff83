// Whites and samples built to sit where a wrong comparison would show: directions a hair either side
// of locus directions, whites on and beside the locus and the purple line, far away, samples next to
// the white.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

#include "engine/fast/monotone_white.h"
#include "engine/numeric.h"
#include "generated/monotone_whites.h"
#include "locus/observer.h"
#include "locus/observers.h"

namespace calcframe {

// The point at `angle` radians from the direction white -> p, at `scale` times its distance.
YxyTriple Turned(const YxyTriple& white, double px, double py, double angle, double scale) {
    const double dx = px - white.x, dy = py - white.y;
    const double c = std::cos(angle), s = std::sin(angle);
    return {0.0, white.x + scale * (c * dx - s * dy), white.y + scale * (s * dx + c * dy)};
}

// Inputs from a seed: whites and samples chosen to sit on the fault lines of the comparisons.
class Adversary {
public:
    explicit Adversary(std::uint64_t seed) : random_(seed) {}

    int Observer() { return random_() % 2 == 0 ? kObserver2Degree : kObserver10Degree; }

    YxyTriple White(const SpectralLocus& locus) {
        const int i = Index();
        const LocusPoint& p = locus[i];
        switch (random_() % 9) {
            case 0:
                return kEqualEnergyWhite;
            case 1: {
                const MonotoneWhite& w = kMonotoneWhites[random_() % std::size(kMonotoneWhites)];
                return {0.0, w.x, w.y};
            }
            case 2:
                return {0.0, Uniform(0.05, 0.75), Uniform(0.02, 0.85)};  // anywhere inside the frame
            case 3:
                return {0.0, p.x + Tiny(), p.y + Tiny()};  // next to a locus point
            case 4: {  // on the purple line
                const double t = Uniform(0.0, 1.0);
                const LocusPoint &a = locus[0], &b = locus[kPurpleEnd];
                return {0.0, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            }
            case 5:
                return {0.0, Uniform(-3.0, 3.0), Uniform(-3.0, 3.0)};  // far outside
            case 6: {  // just inside or outside the locus
                const LocusPoint& q = locus[std::min(i + 1, kLocusSize - 1)];
                const double s = Uniform(-1e-3, 1e-3);
                return {0.0, p.x - s * (q.y - p.y) * 50, p.y + s * (q.x - p.x) * 50};
            }
            case 7:
                return {0.0, Uniform(-500.0, 500.0), Uniform(-500.0, 500.0)};
            default:
                return {0.0, 1.0 / 3.0 + Tiny(), 1.0 / 3.0 + Tiny()};
        }
    }

    YxyTriple Sample(const SpectralLocus& locus, const YxyTriple& white) {
        const LocusPoint& p = locus[Index()];
        const double hair = std::ldexp(1.0, -static_cast<int>(30 + random_() % 34)) * (random_() % 2 ? 1 : -1);
        switch (random_() % 8) {
            case 0:
                return {0.0, Uniform(-0.2, 0.9), Uniform(-0.2, 0.9)};
            case 1:
                return Turned(white, p.x, p.y, 0.0, Uniform(0.1, 2.0));  // on a locus direction
            case 2:
                return Turned(white, p.x, p.y, hair, Uniform(0.1, 2.0));  // a hair beside it
            case 3:
                return Turned(white, p.x, p.y, kPi + hair, Uniform(0.1, 2.0));  // its opposite
            case 4: {  // towards the ends
                const LocusPoint& e = locus[random_() % 2 ? 0 : kPurpleEnd];
                return Turned(white, e.x, e.y, random_() % 2 ? 0.0 : hair, Uniform(0.1, 3.0));
            }
            case 5:
                return {0.0, white.x + Tiny(), white.y + Tiny()};  // next to the white
            case 6:
                return {0.0, Uniform(-5.0, 5.0), Uniform(-5.0, 5.0)};
            default: {  // on the purple line
                const double t = Uniform(0.0, 1.0);
                const LocusPoint &a = locus[0], &b = locus[kPurpleEnd];
                return {0.0, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            }
        }
    }

private:
    int Index() { return static_cast<int>(random_() % kLocusSize); }
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
    double Tiny() { return std::ldexp(Uniform(-1.0, 1.0), -static_cast<int>(random_() % 60)); }
    std::mt19937_64 random_;
};

}  // namespace calcframe
