#include "colour/planckian.h"

#include <cmath>

#include "colour/spectral_data.h"
#include "generated/spectral_tables.h"

namespace calcframe::colour {

Xy PlanckianXy(double kelvin) {
    double X = 0.0, Y = 0.0, Z = 0.0;
    for (int i = 0; i < kSpectrumSamples; ++i) {
        const double metres = (kSpectrumFirstNm + i) * 1e-9;
        // Relative spectral radiance: c1 cancels in the chromaticity.
        const double m = 1.0 / (std::pow(metres, 5) * std::expm1(kPlanckC2 / (metres * kelvin)));
        X += m * kCmfCie1931[i].x;
        Y += m * kCmfCie1931[i].y;
        Z += m * kCmfCie1931[i].z;
    }
    const double s = (X + Y) + Z;
    return {X / s, Y / s};
}

}  // namespace calcframe::colour
