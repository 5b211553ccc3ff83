#include "colour/planckian.h"

#include <cmath>

#include "colour/spectral_data.h"
#include "generated/spectral_tables.h"

namespace calcframe::colour {

namespace {

// Each grid wavelength in metres and its fifth power, as the sum below takes them: computed once.
struct Grid {
    double metres[kSpectrumSamples];
    double fifth[kSpectrumSamples];
};

const Grid& GridOfWavelengths() {
    static const Grid grid = [] {
        Grid g{};
        for (int i = 0; i < kSpectrumSamples; ++i) {
            g.metres[i] = (kSpectrumFirstNm + i) * 1e-9;
            g.fifth[i] = std::pow(g.metres[i], 5);
        }
        return g;
    }();
    return grid;
}

}  // namespace

Xy PlanckianXy(double kelvin) {
    const Grid& grid = GridOfWavelengths();
    double X = 0.0, Y = 0.0, Z = 0.0;
    for (int i = 0; i < kSpectrumSamples; ++i) {
        const double metres = grid.metres[i];
        // Relative spectral radiance: c1 cancels in the chromaticity.
        const double m = 1.0 / (grid.fifth[i] * std::expm1(kPlanckC2 / (metres * kelvin)));
        X += m * kCmfCie1931[i].x;
        Y += m * kCmfCie1931[i].y;
        Z += m * kCmfCie1931[i].z;
    }
    const double s = (X + Y) + Z;
    return {X / s, Y / s};
}

const std::vector<Xy>& PlanckianQuarterMireds() {
    static const std::vector<Xy> points = [] {
        std::vector<Xy> p;
        for (int q = 40; q <= 4000; ++q) p.push_back(PlanckianXy(1e6 / (q * 0.25)));
        return p;
    }();
    return points;
}

}  // namespace calcframe::colour
