// Spectra to colour: the interpolation's defining properties, the sums on hand-checked cases, and
// every fault of a spectrum as an error, never a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "colour/led_figures.h"
#include "colour/observer.h"
#include "client/linked_plugin.h"
#include "colour/spectrum.h"
#include "colour/spectrum_result.h"
#include "generated/spectral_tables.h"
#include "locus/chromaticity.h"

namespace calcframe::client {
using namespace calcframe::colour;  // NOLINT: the tests read as the client code does
namespace {

// Feeds hand-built spectra through resampling, colour computation and LED figures, and compares
// the results with closed forms, table sums or parts of the expected messages. Sample builds a
// grid with its values, Resample brings them to the 1-nm grid and checks which interpolation was
// taken, and At reads one nanometre back. Colour tests first fill a SpectrumSetup with
// PrepareSpectra, then give it to ComputeSpectrum together with the options and the plug-in's
// exports. The LED tests skip that path and hand a Triangle straight to LedFiguresOf. Where a
// result must be the same bits the comparison is exact; elsewhere a tolerance is stated.
const PluginExports& Plugin() { return LinkedPlugin(); }

// Parallel arrays: values[i] was measured at nm[i]. The library calls take both pointers with one
// length, nm.size(), so the two must stay equally long and be reversed together.
struct Sampled {
    std::vector<double> nm, values;
};

// Each wavelength is first + step * i rather than a running sum, so rounding does not build up
// along the grid. 380, 5 and 81 points end at 380 + 5 * 80 = 780 nm.
Sampled Sample(double first, double step, int count, const std::function<double(double)>& f) {
    Sampled s;
    for (int i = 0; i < count; ++i) {
        s.nm.push_back(first + step * i);
        // f gets the wavelength as stored, so a test that later evaluates f at the same nanometre
        // gets the same bits and can compare with EXPECT_EQ.
        s.values.push_back(f(s.nm.back()));
    }
    return s;
}

// The checks are EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT.
// After a failure the caller still gets an array and goes on.
Spectrum1nm Resample(const Sampled& s, Interpolation expected) {
    Spectrum1nm out{};
    const Resampled r = ResampleTo1nm(s.nm.data(), s.values.data(), s.nm.size(), out);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.used, expected);
    return out;
}

// nm is a wavelength, not an index, and must lie on the grid: the subtraction is not
// range-checked, so 359 would read before the first element.
double At(const Spectrum1nm& s, int nm) { return s[nm - kSpectrumFirstNm]; }

SpectrumOptions TransmittanceUnderA() {
    SpectrumOptions o;
    o.kind = SpectrumKind::Transmittance;
    o.illuminant = "A";
    return o;
}

// A failed preparation is reported with its message, but the setup is returned all the same, so
// later failures in the same test may only follow from this one.
SpectrumSetup SetupFor(const SpectrumOptions& o) {
    SpectrumSetup setup;
    std::string error;
    EXPECT_TRUE(PrepareSpectra(o, nullptr, setup, error)) << error;
    return setup;
}

TEST(Spectrum, SpragueKeepsMeasuredValuesAndIsExactForQuartics) {
    // Horner form of 1 + 0.5t - 2t^2 + 0.75t^3 + 0.3t^4. Scaling to t keeps the argument between
    // -2.2 and 1.8 over 380 to 780 nm, so the powers stay small enough for a 1e-13 tolerance. At
    // 700 nm t is 1 and the value 0.55.
    const auto quartic = [](double nm) {
        const double t = (nm - 600.0) / 100.0;
        return 1.0 + t * (0.5 + t * (-2.0 + t * (0.75 + 0.3 * t)));
    };
    // One degree more than the rule can reproduce. It shows that the quartic passes because of the
    // rule's order and not because the tolerance is loose.
    const auto quintic = [&](double nm) {
        const double t = (nm - 600.0) / 100.0;
        return quartic(nm) + t * t * t * t * t;
    };
    const Sampled q = Sample(380.0, 5.0, 81, quartic);  // 380 to 780 nm
    const Spectrum1nm on = Resample(q, Interpolation::Sprague);
    double quinticError = 0.0;
    const Spectrum1nm five = Resample(Sample(380.0, 5.0, 81, quintic), Interpolation::Sprague);
    for (int nm = 380; nm <= 780; ++nm) {
        // The grid starts at 380 in steps of 5, so the multiples of 5 are its measured points.
        // They must come through with the same bits, in the end intervals too.
        if (nm % 5 == 0) {
            EXPECT_EQ(At(on, nm), quartic(nm)) << nm;  // the measured value itself
        }
        // An interval needs two more points on each side. The one from 390 to 395 uses 380 to 405,
        // and the last one, from 765 to 770, uses 755 to 780. Nearer the ends points have to be
        // extended, and quartics are no longer exact.
        if (nm >= 390 && nm < 770) {  // interior intervals: six measured values around each
            EXPECT_NEAR(At(on, nm), quartic(nm), 1e-13) << nm;
            quinticError = std::max(quinticError, std::fabs(At(five, nm) - quintic(nm)));
        }
    }
    EXPECT_GT(quinticError, 1e-9) << "a quintic is not reproduced exactly";
    EXPECT_EQ(At(on, 360), quartic(380.0)) << "below the range: the nearest measured value";
    EXPECT_EQ(At(on, 830), quartic(780.0));
}

TEST(Spectrum, EndPointsKeepStraightLinesAndConstantsStayExact) {
    const auto line = [](double nm) { return 0.2 + 0.003 * (nm - 400.0); };
    // 31 points in steps of 10 end at 700 nm. The loop below covers the whole measured range, so
    // the end intervals with their extended points are held to the line as well.
    const Spectrum1nm straight = Resample(Sample(400.0, 10.0, 31, line), Interpolation::Sprague);
    for (int nm = 400; nm <= 700; ++nm) EXPECT_NEAR(At(straight, nm), line(nm), 1e-14) << nm;
    const auto parabola = [](double nm) { return (nm - 400.0) * (nm - 400.0) * 1e-5; };
    const Spectrum1nm curved = Resample(Sample(400.0, 10.0, 31, parabola), Interpolation::Sprague);
    // 405 nm lies in the first interval, from 400 to 410, which has no measured points below it.
    // The parabola is 2.5e-4 there, and the result must miss it by more than 1e-9.
    EXPECT_GT(std::fabs(At(curved, 405) - parabola(405)), 1e-9) << "the end extension is linear-exact only";
    // Neither 1/3 nor 0.123456789012345 is exact in binary, so a weighted sum of equal values
    // could easily end one bit off. The comparison below allows no such rounding.
    for (const double c : {0.123456789012345, 1.0 / 3.0, 87.5}) {
        for (const double step : {5.0, 10.0, 20.0, 1.0}) {
            // Starting at 360.5 with whole steps keeps the measured points off the whole
            // nanometres, so no output is a plain copy of the point at its own wavelength. At a
            // step of 20 there are 23 points, ending at 800.5 nm, and the rest is held from the
            // last value.
            const Sampled flat = Sample(360.5, step, static_cast<int>(470 / step), [&](double) { return c; });
            Spectrum1nm out{};
            ASSERT_TRUE(ResampleTo1nm(flat.nm.data(), flat.values.data(), flat.nm.size(), out).ok);
            for (const double v : out) ASSERT_EQ(v, c) << "step " << step;
        }
    }
}

TEST(Spectrum, EachGridTakesItsRule) {
    const auto smooth = [](double nm) { return 0.5 + 0.4 * std::sin(nm / 37.0); };
    const Sampled whole = Sample(360.0, 1.0, 471, smooth);
    const Spectrum1nm given = Resample(whole, Interpolation::Given);
    for (int nm = 360; nm <= 830; ++nm) EXPECT_EQ(At(given, nm), smooth(nm));
    Resample(Sample(360.5, 1.0, 470, smooth), Interpolation::Sprague);  // 1 nm off the whole nanometres
    // An array spectrometer's uneven grid: linear between neighbours.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> gap(0.3, 0.7);
    Sampled uneven;
    // The grid runs from 350.1 to beyond 839 nm, so each whole nanometre from 360 to 830 has a
    // neighbour on both sides. The search below relies on this to stop before the end of the
    // array.
    for (double nm = 350.1; nm < 840.0; nm += gap(random)) {
        uneven.nm.push_back(nm);
        uneven.values.push_back(smooth(nm));
    }
    const Spectrum1nm linear = Resample(uneven, Interpolation::Linear);
    for (int nm = 360; nm <= 830; ++nm) {
        // The search starts again for each nanometre and ends with nm[i] <= nm < nm[i + 1]. A
        // nanometre that falls on a measured point therefore belongs to the interval starting
        // there, with t = 0.
        size_t i = 0;
        while (uneven.nm[i + 1] <= nm) ++i;
        const double t = (nm - uneven.nm[i]) / (uneven.nm[i + 1] - uneven.nm[i]);
        // The comparison is exact, so the form a + (b - a) * t matters: an algebraically equal one
        // such as a * (1 - t) + b * t can round differently.
        EXPECT_EQ(At(linear, nm), uneven.values[i] + (uneven.values[i + 1] - uneven.values[i]) * t) << nm;
    }
    Spectrum1nm out{};
    // Evenly spaced, but only five points where a Sprague interval takes six. Resampling still
    // succeeds: it falls back to linear and says so in the warning.
    const Sampled shortGrid = Sample(400.0, 50.0, 5, smooth);
    const Resampled r = ResampleTo1nm(shortGrid.nm.data(), shortGrid.values.data(), 5, out);
    EXPECT_TRUE(r.ok && r.used == Interpolation::Linear) << r.error;
    EXPECT_NE(r.warning.find("too short for Sprague"), std::string::npos) << r.warning;
}

// A wavelength within 1e-9 nm of a whole nanometre is that nanometre: each 1-nm value is the one
// measured there, also just above it (a grid at 400 + 1e-10 nm took every value from 1 nm below), on
// whole nanometres and at a Sprague grid's measured points, rising or falling.
TEST(Spectrum, AWavelengthWithinItsToleranceIsThatWavelength) {
    const auto smooth = [](double nm) { return 0.5 + 0.4 * std::sin(nm / 37.0); };
    const struct {
        double offset;
        bool alternate;  // every other point on the other side (the steps then differ by 4 offsets)
    } cases[] = {{1e-10, false}, {-1e-10, false}, {9e-10, false}, {-9e-10, false},
                 {1e-13, false}, {1e-10, true},   {2e-10, true}};
    for (const auto& c : cases) {
        for (const double step : {1.0, 5.0}) {
            for (const bool falling : {false, true}) {
                Sampled s;
                for (int k = 0; 380.0 + k * step <= 780.0; ++k) {
                    const double nm = 380.0 + k * step;
                    // With an offset of 1e-10 and alternation, even points sit 1e-10 above and odd
                    // points 1e-10 below their nanometre. A 5-nm grid then has gaps of 5 - 2e-10
                    // and 5 + 2e-10 in turn, and must still count as even.
                    s.nm.push_back(nm + (c.alternate && k % 2 == 1 ? -c.offset : c.offset));
                    // The value belongs to the whole nanometre, not to the shifted wavelength.
                    // Taking a neighbour or interpolating across the tiny offset would therefore
                    // show up in the exact comparison.
                    s.values.push_back(smooth(nm));
                }
                if (falling) {
                    std::reverse(s.nm.begin(), s.nm.end());
                    std::reverse(s.values.begin(), s.values.end());
                }
                // A 1-nm grid that is off by less than the tolerance must still be taken as given,
                // without interpolation, whichever way it runs.
                const Spectrum1nm out = Resample(s, step == 1.0 ? Interpolation::Given : Interpolation::Sprague);
                for (int k = 0; 380.0 + k * step <= 780.0; ++k) {
                    const double nm = 380.0 + k * step;
                    EXPECT_EQ(At(out, static_cast<int>(nm)), smooth(nm))
                        << nm << " nm, offset " << c.offset << (c.alternate ? " alternating" : "") << ", step " << step
                        << (falling ? ", falling" : "");
                }
            }
        }
    }
}

// The same smooth transmittance sampled at 1, 5, 10 and 20 nm gives nearly the same colour.
TEST(Spectrum, CoarserSamplingOfOneCurveGivesCloseResults) {
    // A smooth step from 0.05 up to 0.95, passing 0.5 at 590 nm. The width of 12 nm is less than
    // the coarsest step of 20 nm, which makes that sampling the hardest case.
    const auto curve = [](double nm) { return 0.05 + 0.9 / (1.0 + std::exp(-(nm - 590.0) / 12.0)); };  // a red glass
    const SpectrumOptions o = TransmittanceUnderA();
    const SpectrumSetup setup = SetupFor(o);
    std::vector<SpectrumResult> results;
    for (const double step : {1.0, 5.0, 10.0, 20.0}) {
        // For 20 nm, 470 / 20 = 23.5 rounds to 24, giving 25 points that end at 840 nm. Truncating
        // would end the grid at 820 nm and leave the last 10 nm to be held from the end value.
        const Sampled s = Sample(360.0, step, static_cast<int>(std::lround(470 / step)) + 1, curve);
        results.push_back(ComputeSpectrum(Plugin(), o, setup, s.nm.data(), s.values.data(), s.nm.size()));
        ASSERT_EQ(results.back().outcome.status, 1) << step << ": " << results.back().error;
    }
    // Index 0 is the 1-nm result, the reference itself, so the loop starts at 1.
    const double within[] = {0, 1e-7, 3e-6, 1e-4};  // |x difference| from the 1-nm result, by step
    for (size_t i = 1; i < results.size(); ++i) {
        std::printf("step %d: x %+.2e  y %+.2e  wavelength %+.4f nm  purity %+.4f %%\n",
                    i == 1   ? 5
                    : i == 2 ? 10
                             : 20,
                    results[i].xy.x - results[0].xy.x, results[i].xy.y - results[0].xy.y,
                    results[i].outcome.result.wavelength - results[0].outcome.result.wavelength,
                    results[i].outcome.result.purity - results[0].outcome.result.purity);
        EXPECT_NEAR(results[i].xy.x, results[0].xy.x, within[i]) << i;
        EXPECT_NEAR(results[i].xy.y, results[0].xy.y, within[i]) << i;
        // Wavelength and purity get 1000 times the chromaticity tolerance: at 20 nm that is 0.1 nm
        // and 0.1 percentage points.
        EXPECT_NEAR(results[i].outcome.result.wavelength, results[0].outcome.result.wavelength, 1000 * within[i]) << i;
        EXPECT_NEAR(results[i].outcome.result.purity, results[0].outcome.result.purity, 1000 * within[i]) << i;
    }
}

TEST(Spectrum, PerfectReflectorIsTheWhiteAndEEmissionIsTheCmfRatio) {
    for (const char* name : {"A", "C", "D50", "D55", "D65", "D75", "FL2", "FL11", "E", "D60", "D5003"}) {
        for (const int degrees : {2, 10}) {
            SpectrumOptions o;
            o.kind = SpectrumKind::Reflectance;
            o.illuminant = name;
            o.observer = ObserverOfDegrees(degrees);
            SpectrumSetup setup;
            std::string error;
            ASSERT_TRUE(PrepareSpectra(o, nullptr, setup, error)) << error;
            // With a reflectance of 1 everywhere the light leaving the sample is the illuminant
            // itself, so Y must be 100 and the chromaticity the white point.
            const Sampled one = Sample(360.0, 1.0, 471, [](double) { return 1.0; });
            const SpectrumResult r = ComputeSpectrum(Plugin(), o, setup, one.nm.data(), one.values.data(), 471);
            ASSERT_TRUE(r.computed) << r.error;
            EXPECT_NEAR(r.XYZ.Y, 100.0, 1e-12) << name;
            const Xy white = WhiteChromaticity(setup.conditions);
            // Equality to the bit matters here. The sample must coincide with the white for the
            // status 0 checked below, and the last bit of either sum could break that.
            EXPECT_EQ(r.xy.x, white.x) << name;
            EXPECT_EQ(r.xy.y, white.y) << name;
            EXPECT_EQ(r.outcome.status, 0) << name << ": the plug-in's sample at the white point";
        }
    }
    for (const int degrees : {2, 10}) {
        const CmfSample* cmf = degrees == 10 ? kCmfCie1964 : kCmfCie1931;
        double sx = 0, sy = 0, sz = 0;
        for (int k = 0; k < kSpectrumSamples; ++k) sx += cmf[k].x, sy += cmf[k].y, sz += cmf[k].z;
        SpectrumOptions o;
        o.observer = ObserverOfDegrees(degrees);
        SpectrumSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareSpectra(o, nullptr, setup, error));
        // The level of 100 cancels in the chromaticity, because x and y are ratios of sums. What
        // remains is the ratio of the plain colour-matching sums above.
        const Sampled e = Sample(360.0, 1.0, 471, [](double) { return 100.0; });
        const SpectrumResult r = ComputeSpectrum(Plugin(), o, setup, e.nm.data(), e.values.data(), 471);
        // The tolerance is relative and only a few units in the last place. The sum is grouped as
        // (sx + sy) + sz because floating-point addition depends on its order.
        EXPECT_NEAR(r.xy.x, sx / ((sx + sy) + sz), 1e-15 * r.xy.x);
        EXPECT_NEAR(r.xy.y, sy / ((sx + sy) + sz), 1e-15 * r.xy.y);
    }
}

TEST(Spectrum, AMonochromaticEmissionIsItsLocusPoint) {
    for (const int degrees : {2, 10}) {
        const CmfSample* cmf = degrees == 10 ? kCmfCie1964 : kCmfCie1931;
        SpectrumOptions o;
        o.observer = ObserverOfDegrees(degrees);
        SpectrumSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareSpectra(o, nullptr, setup, error));
        // The loop stops at the observer's last wavelength in the plug-in, 699 nm for 2 degrees
        // and 701 nm for 10.
        for (int nm = 360; nm <= (degrees == 2 ? 699 : 701); ++nm) {
            // Comparing a double with an int is exact here because the grid consists of whole
            // numbers. One sample is 1 and the others are 0, so the sums reduce to one row of the
            // table.
            Sampled line = Sample(360.0, 1.0, 471, [&](double at) { return at == nm ? 1.0 : 0.0; });
            const SpectrumResult r = ComputeSpectrum(Plugin(), o, setup, line.nm.data(), line.values.data(), 471);
            const CmfSample& c = cmf[nm - 360];
            const double s = (c.x + c.y) + c.z;
            EXPECT_NEAR(r.xy.x, c.x / s, 1e-15) << nm;
            EXPECT_NEAR(r.xy.y, c.y / s, 1e-15) << nm;
            ASSERT_EQ(r.outcome.status, 1) << nm;
            // A point of the locus must come back as its own wavelength with full purity, which
            // checks the resampling, the sums and the plug-in's inversion together.
            EXPECT_NEAR(r.outcome.result.wavelength, nm, 1e-9) << degrees << " deg " << nm;
            EXPECT_NEAR(r.outcome.result.purity, 100.0, 1e-9) << degrees << " deg " << nm;
        }
    }
}

TEST(Spectrum, DaylightOfAnyTemperature) {
    Spectrum1nm table{}, computed{};
    std::string error;
    ASSERT_TRUE(IlluminantSpectrum("D65", table, error));
    // The correlated colour temperature of D65 is about 6504 K, so this name, and not D6500, is
    // compared with the table. One spectrum is tabulated and the other computed from the
    // temperature.
    ASSERT_TRUE(IlluminantSpectrum("D6504", computed, error));
    for (int nm = 380; nm <= 780; ++nm)
        EXPECT_NEAR(At(computed, nm), At(table, nm), 0.05) << nm;  // the table's rounding
    ASSERT_TRUE(IlluminantSpectrum("d60", computed, error));
    ASSERT_TRUE(IlluminantSpectrum("D6500.5", computed, error)) << "--cct 6500.5";
    // D60 is 6000 K and D93 9300 K exactly; D and four or five digits is kelvin.
    for (const auto& [name, kelvin] :
         {std::pair{"D60", 6000.0}, {"d93", 9300.0}, {"D5600", 5600.0}, {"D10000", 10000.0}}) {
        Spectrum1nm direct{};
        ASSERT_TRUE(IlluminantSpectrum(name, computed, error)) << name;
        ASSERT_TRUE(DaylightSpectrum(kelvin, direct));
        // The name must lead to the same computation as the temperature given directly, so whole
        // arrays are compared bit for bit.
        EXPECT_EQ(computed, direct) << name;
    }
    const struct {
        const char* name;
        const char* says;
    } bad[] = {{"D3999", "runs from 4000 to 25000 K"},
               {"D25001", "runs from 4000 to 25000 K"},
               {"D56", "did you mean D65, or D5600 for 5600 K daylight?"},
               {"D45", "did you mean D50, or D4500"},
               {"D123", "did you mean D12300 for 12300 K daylight?"},
               {"D6.5", "D and a temperature in kelvin"},
               {"FL13", "known: A, C, D50"},
               {"F0", "known: A, C, D50"},
               {"daylight", "known: A, C, D50"},
               {"", "known: A, C, D50"}};
    for (const auto& b : bad) {
        EXPECT_FALSE(IlluminantSpectrum(b.name, computed, error)) << b.name;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.name << ": " << error;
    }
}

// F1-F12 and FL1-FL12 name the same illuminants, in any case.
TEST(Spectrum, FAndFlNamesAreTheSameIlluminants) {
    for (int n = 1; n <= 12; ++n) {
        Spectrum1nm f{}, fl{};
        std::string error;
        ASSERT_TRUE(IlluminantSpectrum("F" + std::to_string(n), f, error)) << error;
        ASSERT_TRUE(IlluminantSpectrum("fl" + std::to_string(n), fl, error)) << error;
        EXPECT_EQ(f, fl) << n;
    }
}

TEST(Spectrum, FaultsAreErrorsNeverNumbers) {
    const double nan = std::nan("");
    // Each error is a part of the message, looked up with find, so the wording around it may
    // change. The order cases show that the first two wavelengths set the direction: 500, 600, 550
    // breaks a rising order, and 600, 550, 560 a falling one.
    const struct {
        const char* name;
        SpectrumKind kind;
        std::vector<double> nm, values;
        const char* error;
    } cases[] = {
        {"one point", SpectrumKind::Emission, {550}, {1}, "at least 2 wavelengths"},
        {"repeated", SpectrumKind::Emission, {500, 550, 550, 600}, {1, 1, 1, 1}, "550 nm is repeated"},
        {"decreasing", SpectrumKind::Emission, {500, 600, 550}, {1, 1, 1}, "550 nm follows 600 nm"},
        {"wavelength not finite", SpectrumKind::Emission, {500, nan}, {1, 1}, "wavelength 2 is not a finite"},
        {"no overlap", SpectrumKind::Emission, {200, 250, 300}, {1, 1, 1}, "no measured wavelength in 360-830 nm"},
        {"around the range, none in it",
         SpectrumKind::Emission,
         {300, 359, 831, 900},
         {1, 1, 1, 1},
         "no measured wavelength in 360-830 nm (the spectrum covers 300 nm to 900 nm)"},
        {"beyond 100000 nm", SpectrumKind::Emission, {500, 600, 100001}, {1, 1, 1}, "wavelength 100001 nm is not one"},
        {"falling, then rising", SpectrumKind::Emission, {600, 550, 560}, {1, 1, 1}, "breaks the falling order"},
        {"value not finite", SpectrumKind::Reflectance, {500, 600}, {0.5, nan}, "the value at 600 nm is not a finite"},
        {"no light", SpectrumKind::Emission, {300, 400, 900}, {0, 0, 0}, "sum of S ybar over 360-830 nm is 0"},
        {"black", SpectrumKind::Transmittance, {380, 780}, {0, 0}, "black sample"},
    };
    for (const auto& c : cases) {
        SpectrumOptions o;
        o.kind = c.kind;
        SpectrumSetup setup;
        std::string error;
        // Preparation must succeed, so that the error checked below comes from the spectrum and
        // not from the options.
        ASSERT_TRUE(PrepareSpectra(o, nullptr, setup, error));
        const SpectrumResult r = ComputeSpectrum(Plugin(), o, setup, c.nm.data(), c.values.data(), c.nm.size());
        EXPECT_FALSE(r.computed) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
    // Emission keeps its noise below zero; a reflectance above 1.5 is probably in percent.
    SpectrumOptions o;
    SpectrumSetup setup;
    std::string error;
    ASSERT_TRUE(PrepareSpectra(o, nullptr, setup, error));
    const std::vector<double> nm = {400, 500, 620, 700}, noisy = {-0.01, 1, 2, 1};
    EXPECT_TRUE(ComputeSpectrum(Plugin(), o, setup, nm.data(), noisy.data(), 4).computed);
    o.kind = SpectrumKind::Reflectance;
    const std::vector<double> percent = {40, 50, 60, 70};
    const SpectrumResult p = ComputeSpectrum(Plugin(), o, setup, nm.data(), percent.data(), 4);
    EXPECT_NE(p.warning.find("probably in percent"), std::string::npos) << p.warning;
    // Only the options change between these calls. The flag acts through o, and the same setup
    // serves again.
    o.percent = true;
    EXPECT_EQ(ComputeSpectrum(Plugin(), o, setup, nm.data(), percent.data(), 4).warning, "");
    // Values below zero are used as measured: rounding noise silently, more than 1 % of the largest
    // value with a warning naming its wavelength.
    o.percent = false;
    // The largest value is 0.7, so the warning starts below -0.007. The first spectrum's -2.2e-16
    // stays silent, and the second one's -0.1 is named with its wavelength.
    const std::vector<double> rounding = {0.5, -2.2e-16, 0.6, 0.7}, dense = {0.5, -0.1, 0.6, 0.7};
    const SpectrumResult quiet = ComputeSpectrum(Plugin(), o, setup, nm.data(), rounding.data(), 4);
    EXPECT_TRUE(quiet.computed && quiet.warning.empty()) << quiet.error << quiet.warning;
    const SpectrumResult loud = ComputeSpectrum(Plugin(), o, setup, nm.data(), dense.data(), 4);
    EXPECT_TRUE(loud.computed) << loud.error;
    EXPECT_NE(loud.warning.find("a value below zero beyond noise: -0.1 at 500 nm"), std::string::npos) << loud.warning;
}

// A spectrum written from 780 down to 380 nm is the same spectrum: the same bits.
TEST(Spectrum, FallingWavelengthsAreTheSameSpectrum) {
    const SpectrumOptions o = TransmittanceUnderA();
    const SpectrumSetup setup = SetupFor(o);
    // The steps cover a grid taken as given, an interpolated one with points on whole nanometres,
    // and one with points between them. The last has 54 points and ends at 777.5 nm, short of 780.
    for (const double step : {1.0, 5.0, 7.5}) {
        const Sampled up = Sample(380.0, step, static_cast<int>(400 / step) + 1,
                                  [](double nm) { return 0.05 + 0.9 / (1.0 + std::exp(-(nm - 600.0) / 10.0)); });
        Sampled down = up;
        std::reverse(down.nm.begin(), down.nm.end());
        std::reverse(down.values.begin(), down.values.end());
        const SpectrumResult a = ComputeSpectrum(Plugin(), o, setup, up.nm.data(), up.values.data(), up.nm.size());
        const SpectrumResult b =
            ComputeSpectrum(Plugin(), o, setup, down.nm.data(), down.values.data(), down.nm.size());
        ASSERT_TRUE(a.computed && b.computed) << a.error << b.error;
        // Floating-point sums depend on their order, so equal bits mean that the falling spectrum
        // is added up in the same order as the rising one.
        EXPECT_EQ(a.XYZ.X, b.XYZ.X) << step;
        EXPECT_EQ(a.XYZ.Y, b.XYZ.Y) << step;
        EXPECT_EQ(a.XYZ.Z, b.XYZ.Z) << step;
        EXPECT_EQ(a.outcome.result.wavelength, b.outcome.result.wavelength) << step;
    }
}

// A triangle of height 1 rising over `rise` nm to `peak` and falling over `fall` nm, on the 1-nm grid.
Spectrum1nm Triangle(int peak, int rise, int fall, double height = 1.0) {
    Spectrum1nm s{};
    for (int nm = kSpectrumFirstNm; nm <= kSpectrumLastNm; ++nm) {
        // d is a double so that d / rise and d / fall below are not integer divisions, which would
        // flatten both sides.
        const double d = nm - peak;
        // The clip to zero comes before the height, so a negative height gives an inverted
        // triangle rather than an empty one. With peak 600, rise 20 and fall 10, both 590 and 605
        // nm are at half height.
        s[nm - kSpectrumFirstNm] = height * std::max(0.0, d <= 0 ? 1.0 + d / rise : 1.0 - d / fall);
    }
    return s;
}

// The LED figures of triangles, from their closed forms: on the integer grid sum S = (a + b) / 2 and
// sum (lambda - peak) S = (b^2 - a^2) / 6, so the centroid is peak + (b - a) / 3; the half-height
// points are peak - a / 2 and peak + b / 2 on the straight sides, so FWHM = (a + b) / 2.
TEST(LedFigures, TrianglesGiveTheirClosedForms) {
    const struct {
        int peak, rise, fall;
        double first, last;  // the measured range
    } cases[] = {
        {600, 20, 20, 360, 830},  // symmetric: the centroid is the peak
        {600, 20, 10, 380, 780},  // a slow rise: the centroid below the peak
        {630, 7, 21, 500, 700},  // half height between grid points on both sides
        {450, 3, 40, 440.5, 499.2},  // a range between grid points: the points inside it
        {365, 5, 9, 360, 830},  // near the grid's end
    };
    for (const auto& c : cases) {
        // The height of 2.5 must cancel, since none of the figures depends on the scale.
        const LedFigures f = LedFiguresOf(Triangle(c.peak, c.rise, c.fall, 2.5), c.first, c.last);
        ASSERT_TRUE(f.ok && f.hasFwhm) << c.peak << ": " << f.reason;
        EXPECT_EQ(f.peak, c.peak);
        // For 630, 7, 21 the centroid is 630 + 14 / 3 = 634.667. The half-height points are 626.5
        // and 640.5, so the width is 14 and has to come from interpolating between grid points.
        EXPECT_NEAR(f.centroid, c.peak + (c.fall - c.rise) / 3.0, 1e-9) << c.peak;
        EXPECT_NEAR(f.fwhm, (c.rise + c.fall) / 2.0, 1e-9) << c.peak;
    }
}

// Where a figure has no meaning it is absent with the reason, never a number.
TEST(LedFigures, AFigureWithoutMeaningIsAbsentWithItsReason) {
    const struct {
        const char* name;
        Spectrum1nm s;
        double first, last;
        // ok is separate from hasFwhm, which is false in all these cases. In the first, the fall
        // of 40 nm leaves 1 - 19 / 40 = 0.525 at 619 nm, just above half, so the width is missing
        // while ok stays true.
        bool ok;
        const char* reason;
    } cases[] = {
        {"the peak cut by the range's end", Triangle(600, 20, 40), 560, 619, true, "does not fall to half its height"},
        {"the peak at the range's first point", Triangle(500, 10, 10), 500, 700, true, "does not fall to half"},
        {"no power", Spectrum1nm{}, 360, 830, false, "no positive power"},
        {"only negative noise", Triangle(600, 10, 10, -1.0), 360, 830, false, "no positive power"},
        {"a range between two grid points", Triangle(600, 10, 10), 600.2, 600.8, false, "no 1-nm point"},
        {"a range beyond the grid", Triangle(600, 10, 10), 900, 1000, false, "no 1-nm point"},
    };
    for (const auto& c : cases) {
        const LedFigures f = LedFiguresOf(c.s, c.first, c.last);
        EXPECT_EQ(f.ok, c.ok) << c.name;
        EXPECT_FALSE(f.hasFwhm) << c.name;
        EXPECT_NE(f.reason.find(c.reason), std::string::npos) << c.name << ": " << f.reason;
    }
    // Two equal tops: the peak is the shorter wavelength's; the FWHM is the main peak's, around both tops
    // where the dip between them stays above half height, and the first top's alone where it does not.
    const struct {
        // Tops at 600 and 615 with sides of 20 nm dip only to 0.65 on the grid, so the width runs
        // from 590 to 625, which is 35. Tops at 600 and 620 with sides of 10 nm dip to 0 at 610,
        // and the first top alone gives 595 to 605, which is 10.
        int second, halfWidth;
        double fwhm;
    } twins[] = {{615, 20, 35.0}, {620, 10, 10.0}};
    for (const auto& t : twins) {
        Spectrum1nm twin = Triangle(600, t.halfWidth, t.halfWidth);
        const Spectrum1nm other = Triangle(t.second, t.halfWidth, t.halfWidth);
        // Taking the larger value instead of the sum keeps both tops at exactly 1, so the tie is
        // real, and keeps the sides straight, so the half-height points stay exact.
        for (size_t i = 0; i < twin.size(); ++i) twin[i] = std::max(twin[i], other[i]);
        const LedFigures f = LedFiguresOf(twin, 360, 830);
        EXPECT_EQ(f.peak, 600) << t.second;
        EXPECT_NEAR(f.fwhm, t.fwhm, 1e-9) << t.second;
    }
}

}  // namespace
}  // namespace calcframe::client
