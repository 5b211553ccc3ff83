// CCT and Duv against points built on the Planckian locus (Planck's law summed here from data/'s CSV)
// and moved along its normal in CIE 1960 u, v; u', v' against the CIE's map; published whites.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "cie_data.h"
#include "colour/cct.h"
#include "colour/ucs.h"

namespace calcframe::colour {
namespace {

// (u, v) of Planck's law at `kelvin`, c2 = 1.4388e-2 m K, 360-830 nm at 1 nm, in long double.
Xy PlanckUv(long double kelvin) {
    const auto [X, Y, Z] = calcframe_test::PlanckTristimulus(kelvin);
    const long double d = -2 * X + 12 * Y + 3 * (X + Y + Z);  // times the sum: u = 4X / (X + 15Y + 3Z)
    return {static_cast<double>(4 * X / d), static_cast<double>(6 * Y / d)};
}

TEST(Cct, PointsOffTheLocusAlongItsNormalGiveTheirTemperatureAndDuv) {
    for (const double kelvin : {1500.0, 2000.0, 2700.0, 4000.0, 5000.0, 6500.0, 10000.0, 20000.0}) {
        const long double mired = 1e6L / kelvin, h = 1e-3L;
        const Xy p = PlanckUv(kelvin), warmer = PlanckUv(1e6L / (mired + h)), cooler = PlanckUv(1e6L / (mired - h));
        const double tx = warmer.x - cooler.x, ty = warmer.y - cooler.y, len = std::hypot(tx, ty);
        const Xy normal = {-ty / len, tx / len};  // left of the way to lower temperatures: above the locus
        for (const double duv : {-0.02, -0.005, 0.0, 0.005, 0.02}) {
            const double u = p.x + duv * normal.x, v = p.y + duv * normal.y;
            const double d = (2 * u - 8 * v) + 4;  // the CIE 1960 diagram back to x, y
            const Cct c = CctOf({3 * u / d, 2 * v / d});
            const std::string where = std::to_string(kelvin) + " K, Duv " + std::to_string(duv);
            ASSERT_TRUE(c.ok) << where << ": " << c.reason;
            EXPECT_NEAR(c.kelvin, kelvin, 0.01) << where;
            EXPECT_NEAR(c.duv, duv, 1e-8) << where;
        }
    }
}

TEST(Cct, PublishedWhitesAndRefusals) {
    // CIE 015: D65 has a CCT of 6504 K just above the locus; A is the Planckian radiator of 2856 K.
    const Cct d65 = CctOf({0.31272, 0.32903});
    ASSERT_TRUE(d65.ok);
    EXPECT_NEAR(d65.kelvin, 6504.0, 2.0);
    EXPECT_NEAR(d65.duv, 0.0032, 0.0002);
    const Cct a = CctOf({0.44757, 0.40745});
    ASSERT_TRUE(a.ok);
    EXPECT_NEAR(a.kelvin, 2856.0, 1.0);
    EXPECT_NEAR(a.duv, 0.0, 0.0002);
    // A red LED is far from the locus: no CCT, and a reason, not a number.
    const Cct red = CctOf({0.695, 0.304});
    EXPECT_FALSE(red.ok);
    EXPECT_TRUE(std::isnan(red.kelvin) && std::isnan(red.duv));
    EXPECT_NE(red.reason.find("no correlated colour temperature"), std::string::npos) << red.reason;
    EXPECT_FALSE(CctOf({NAN, 0.3}).ok);
}

// CIE 015's u', v' of D65 (0.31272, 0.32903): (0.19783, 0.46834); and the way back is exact enough.
TEST(Ucs, UvPrimeAndBack) {
    const Xy uv = UvPrimeOf({0.31272, 0.32903});
    EXPECT_NEAR(uv.x, 0.19783, 5e-6);
    EXPECT_NEAR(uv.y, 0.46834, 5e-6);
    const Xy back = XyOfUvPrime(uv);
    EXPECT_NEAR(back.x, 0.31272, 1e-15);
    EXPECT_NEAR(back.y, 0.32903, 1e-15);
    const Xy uv60 = Uv1960Of({0.31272, 0.32903});
    EXPECT_DOUBLE_EQ(uv60.x, uv.x);
    EXPECT_NEAR(uv60.y, uv.y * 2.0 / 3.0, 1e-16);
}

}  // namespace
}  // namespace calcframe::colour
