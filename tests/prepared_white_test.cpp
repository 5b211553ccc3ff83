// Many samples under one prepared white against CalcFrame_Absolute itself, loaded by path as a host
// loads it: the same status and the same bits for every sample, in all four rounding modes, on whites
// where the table clamps, fails or is never made and samples where the search would go astray.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "adversary.h"
#include "engine/prepared_white.h"
#include "locus/chromaticity.h"
#include "plugin/observer_argument.h"
#include "plugin_fixture.h"
#include "test_support.h"

namespace calcframe {
namespace {

using calcframe_test::Bits;

struct White {
    std::int32_t select;
    XyzTriple xyz;
};

// Whites as a host gives them: named edge cases first, then the adversary's chromaticities as (x, y, 1 - x - y).
std::vector<White> Whites(Adversary& adversary, const SpectralLocus& locus, int random) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    std::vector<White> w = {
        {0, {0.0, 0.0, 0.0}},  // the built-in equal-energy white; the triple is not read
        {0x10000, {nan, nan, nan}},  // low 16 bits 0: the built-in white too
        {1, {95.047, 100.0, 108.883}},  // D65
        {1, {100.0, 100.0, 100.0}},  // the same doubles as the built-in white
        {1, {0.32, 0.08, 0.6}},  // the downward clamp raises two stretches
        {1, {0.5, 0.5, 0.0}},  // the upward clamp flattens well over a hundred entries
        {1, {30.0, 10.0, 60.0}},  // below the long end: extrapolated past the last entry
        {1, {0.7346900904285925, 0.2653099095714075, 0.0}},  // 2-degree entries 340 and 341: no table
        {1, {locus[190].x, locus[190].y, 1.0 - locus[190].x - locus[190].y}},
        {1, {300.0, -150.0, -149.0}},  // far outside the locus
        {1, {0.0, 0.0, 0.0}},  // no chromaticity
        {1, {1e-17, 1e-17, 1e-17}},  // a sum below DBL_EPSILON
        {1, {-1.0, -2.0, -3.0}},
        {1, {inf, 1.0, 1.0}},
        {1, {1.0, nan, 1.0}},
        {1, {1e308, 1e308, 1e308}},  // the sum overflows
    };
    for (int i = 0; i < random; ++i) {
        const YxyTriple c = adversary.White(locus);
        w.push_back({1, {c.x, c.y, 1.0 - c.x - c.y}});
    }
    return w;
}

std::vector<YxyTriple> Samples(Adversary& adversary, const SpectralLocus& locus, const Xy& white, int random) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    std::vector<YxyTriple> s = {
        {0.0, white.x, white.y},  // at the white
        {0.0, std::nextafter(white.x, 1.0), white.y},
        {0.0, 0.45, 0.41},
        {0.0, 5.0, 0.3},
        {0.0, -5.0, -5.0},
        {0.0, std::nextafter(5.0, 6.0), 0.3},
        {0.0, nan, 0.3},
        {0.0, 0.3, -inf},
    };
    for (int i = 0; i < kLocusSize; ++i) s.push_back({0.0, locus[i].x, locus[i].y});
    const YxyTriple w = {0.0, white.x, white.y};
    for (int i = 0; i < random; ++i) s.push_back(adversary.Sample(locus, w));
    return s;
}

TEST(PreparedWhite, GivesTheExportsBitsInEveryRoundingMode) {
    const calcframe::client::PluginExports& plugin = calcframe_test::Plugin();
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    long compared = 0, failures = 0;
    for (const int mode : modes) {
        Adversary adversary(0x5EED0000u + static_cast<unsigned>(mode));
        for (const std::int32_t code : {kObserver2Degree, kObserver10Degree}) {
            const Observer& observer = ObserverFromArgument(code);
            for (const White& white : Whites(adversary, observer.locus, 60)) {
                ASSERT_EQ(std::fesetround(mode), 0);
                const PreparedWhite prepared(observer, white.select, &white.xyz);
                Xy xy = {1.0 / 3.0, 1.0 / 3.0};
                if ((white.select & 0xFFFF) != 0) ChromaticityOf(white.xyz, xy);
                for (const YxyTriple& sample : Samples(adversary, observer.locus, xy, 400)) {
                    const ColorData data = {kColorDataYxy, &sample};
                    DominantResult expected = {1.0, 2.0, 3.0}, got = {4.0, 5.0, 6.0};
                    const int expectedStatus =
                        plugin.absolute(code, white.select, &data, nullptr, &white.xyz, &expected);
                    const int status = prepared.Absolute(sample.x, sample.y, got);
                    ++compared;
                    failures += expectedStatus != kStatusSuccess;
                    if (status != expectedStatus || Bits(got.wavelength) != Bits(expected.wavelength) ||
                        Bits(got.purity) != Bits(expected.purity) || Bits(got.sign) != Bits(expected.sign)) {
                        std::fesetround(FE_TONEAREST);
                        FAIL() << "mode " << mode << " observer " << code << " white " << white.select << " ("
                               << std::hexfloat << white.xyz.X << ", " << white.xyz.Y << ", " << white.xyz.Z
                               << ") sample (" << sample.x << ", " << sample.y << "): " << status << " ("
                               << got.wavelength << ", " << got.purity << ", " << got.sign << ") against "
                               << expectedStatus << " (" << expected.wavelength << ", " << expected.purity << ", "
                               << expected.sign << ")";
                    }
                }
                std::fesetround(FE_TONEAREST);
            }
        }
    }
    // Both kinds of outcome were compared, not only failures.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, compared / 2);
}

}  // namespace
}  // namespace calcframe
