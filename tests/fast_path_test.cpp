// The fast forward path against the table path, bit for bit, on inputs built to sit where a wrong
// comparison would show: directions a hair either side of locus directions, whites on and beside the
// locus and the purple line, far away, samples next to the white; in all four rounding modes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/reference/dominant.h"
#include "plugin/observer_argument.h"
#include "engine/fast/fast_dominant.h"
#include "engine/fast/fast_inverse.h"
#include "engine/reference/inverse.h"
#include "engine/fast/search_range.h"
#include "engine/numeric.h"
#include "adversary.h"

namespace calcframe {
namespace {

// The raw bit pattern of v, copied with memcpy because reading a double through an integer pointer
// breaks the aliasing rules. Comparing patterns is stricter than ==: 0.0 and -0.0 differ here,
// while a NaN equals a NaN with the same payload.
std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

bool SameBits(const DominantResult& a, const DominantResult& b) {
    return Bits(a.wavelength) == Bits(b.wavelength) && Bits(a.purity) == Bits(b.purity) && Bits(a.sign) == Bits(b.sign);
}

// The fast path, and the table path where it cannot vouch for an input, as the dispatch runs them.
int FastThenTable(const YxyTriple& sample, const YxyTriple& white, DominantResult& result, int observer,
                  bool& handedOver) {
    // Both paths write into the same result. Anything the fast path stored before giving up
    // therefore shows in a later bit comparison, unless the table path overwrites it.
    const int status = FastCheckedFindDominant(sample, white, result, ObserverFromArgument(observer));
    handedOver = status == kFastUndecided;
    return handedOver ? CheckedFindDominant(sample, white, result, ObserverFromArgument(observer)) : status;
}

// undecided counts hand-overs to the table path and is filled only on the default guard; with any
// other guard it stays 0.
struct Tally {
    long cases = 0, differing = 0, undecided = 0;
};

// Runs `count` adversarial cases; with `guard` below the safe one, differences are expected.
Tally Differential(std::uint64_t seed, long count, double guard = kHueGuard, bool report = true) {
    // The whole run follows from the seed: observer, white and sample are drawn in this order, and
    // the white is drawn before the sample because the sample is built around it. Reordering the
    // draws changes which cases a seed stands for.
    Adversary adversary(seed);
    Tally t;
    for (long n = 0; n < count; ++n) {
        const int observer = adversary.Observer();
        const SpectralLocus& locus = ObserverFromArgument(observer).locus;
        const YxyTriple white = adversary.White(locus);
        const YxyTriple sample = adversary.Sample(locus, white);
        // Both results start from the same recognizable values. If a failing call leaves its
        // result alone on one path but writes to it on the other, the bits differ and the case
        // counts.
        DominantResult reference = {1.0, 2.0, 3.0}, fast = {1.0, 2.0, 3.0};
        const int expected = CheckedFindDominant(sample, white, reference, ObserverFromArgument(observer));
        int got = 0;
        bool handedOver = false;
        // The default guard goes through the same entry as the dispatch. Any other guard has to
        // call FastFindDominant directly, since the checked entry takes no guard, and so repeats
        // the admission tests below by hand.
        if (guard == kHueGuard) {
            got = FastThenTable(sample, white, fast, observer, handedOver);
        } else {
            HueAngleTable angles;
            // Written as comparisons that must hold, so a NaN coordinate makes usable false and
            // the case goes to the table path. Only the status of BuildHueAngles matters here; the
            // angles themselves are not passed on.
            const bool usable = sample.x <= 5.0 && sample.x >= -5.0 && sample.y <= 5.0 && sample.y >= -5.0 &&
                                BuildHueAngles(locus, white, angles) == 1;
            got = usable ? FastFindDominant(ObserverFromArgument(observer), sample, white,
                                            MonotoneRangeFor(ObserverFromArgument(observer), white), fast, guard)
                         : kFastUndecided;
            // The same fallback as in FastThenTable, so that a difference found with a narrow
            // guard comes from an answer the fast path actually gave, not from one it declined.
            if (got == kFastUndecided) got = CheckedFindDominant(sample, white, fast, ObserverFromArgument(observer));
        }
        t.undecided += handedOver;
        ++t.cases;
        if (got != expected || !SameBits(fast, reference)) {
            // The increment sits inside the condition, so every difference is counted but only the
            // first five are printed: seven differences give differing = 7 and five messages. With
            // report false the short circuit skips it, and the branch below counts instead.
            if (report && ++t.differing <= 5) {
                // Hexadecimal floats print each double exactly, so a failing case can be typed
                // back in without losing a bit.
                ADD_FAILURE() << "observer " << observer << " white (" << std::hexfloat << white.x << ", " << white.y
                              << ") sample (" << sample.x << ", " << sample.y << "): status " << got << " vs "
                              << expected << ", " << fast.wavelength << " / " << reference.wavelength << ", "
                              << fast.purity << " / " << reference.purity << std::defaultfloat;
            } else if (!report) {
                ++t.differing;
            }
        }
    }
    return t;
}

long CasesPerMode() {
    // The variable sets the cases for one rounding mode, not for the test: the default of 500000
    // makes two million over the four modes.
    const char* n = std::getenv("CALCFRAME_DIFFERENTIAL_CASES");
    return n != nullptr ? std::atol(n) : 500000;
}

TEST(FastPath, EqualsTheTablePathInEveryRoundingMode) {
    const struct {
        int mode;
        const char* name;
    } modes[] = {
        {FE_TONEAREST, "to nearest"}, {FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};
    for (const auto& m : modes) {
        // The mode stays set for the whole of Differential, so the inputs are generated and both
        // paths run under it. A platform that refuses the mode stops the test here rather than
        // repeating another mode under the wrong name.
        ASSERT_EQ(std::fesetround(m.mode), 0);
        // Adding the mode gives each one its own sequence of cases, still the same from run to
        // run.
        const Tally t = Differential(0xCA1CF00D + static_cast<unsigned>(m.mode), CasesPerMode());
        // Back to nearest before the percentage is computed and the counts are printed.
        std::fesetround(FE_TONEAREST);
        std::printf("rounding %-11s: %ld cases, %ld differing, fast path undecided on %ld (%.3f %%)\n", m.name, t.cases,
                    t.differing, t.undecided, 100.0 * static_cast<double>(t.undecided) / t.cases);
        EXPECT_EQ(t.differing, 0) << m.name;
    }
}

// Plain random inputs, as users give them: how often the fast path hands over.
TEST(FastPath, RarelyHandsOverOnOrdinaryInputs) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> xy(-0.1, 0.9), wxy(0.2, 0.45);
    long undecided = 0, differing = 0;
    const long n = 200000;
    for (long i = 0; i < n; ++i) {
        const int observer = i % 2 ? kObserver2Degree : kObserver10Degree;
        // Two and three share no factor, so the equal-energy white meets both observers: i = 0
        // pairs it with 10 degrees, i = 3 with 2 degrees.
        const YxyTriple white = i % 3 == 0 ? kEqualEnergyWhite : YxyTriple{0.0, wxy(random), wxy(random)};
        const YxyTriple sample = {0.0, xy(random), xy(random)};
        DominantResult fast, reference;
        bool handedOver = false;
        const int a = FastThenTable(sample, white, fast, observer, handedOver);
        const int b = CheckedFindDominant(sample, white, reference, ObserverFromArgument(observer));
        // The status is compared as well as the bits, so agreeing on a result but not on success
        // still counts as a difference.
        differing += a != b || !SameBits(fast, reference);
        undecided += handedOver;
    }
    std::printf("random inputs: %ld cases, %ld differing, fast path undecided on %ld\n", n, differing, undecided);
    EXPECT_EQ(differing, 0);
}

// At the edges of its domain the fast path answers just inside and hands over just outside, and what
// the dispatch returns is the table path's either way: whites at 1e3, sample directions at 2^-400.
TEST(FastPath, TheDomainsEdgesHandOver) {
    // One double apart on purpose, so that < and <= give different answers. The cases fix which
    // side each limit belongs to: a white at exactly 1e3 is handed over, while a direction of
    // exactly 2^-400 is still decided.
    const double edge = 1e3, below = std::nextafter(edge, 0.0);
    const double tiny = 0x1p-400, under = std::nextafter(tiny, 0.0);
    const struct {
        YxyTriple white, sample;
        bool decided;
    } cases[] = {
        {{0, below, 0.3}, {0, 0.3, 0.3}, true},
        {{0, edge, 0.3}, {0, 0.3, 0.3}, false},
        {{0, 0.3, -below}, {0, 0.3, 0.3}, true},
        {{0, 0.3, -edge}, {0, 0.3, 0.3}, false},
        // A white at x = 0, so that the sample's tiny x is its direction's exactly.
        {{0, 0.0, 0.25}, {0, tiny, 0.25}, true},
        {{0, 0.0, 0.25}, {0, under, 0.25}, false},
        {{0, 0.0, 0.25}, {0, -tiny, 0.25}, true},
        {{0, 0.0, 0.25}, {0, -under, 0.25}, false},
    };
    for (const auto& c : cases) {
        for (const int observer : {kObserver2Degree, kObserver10Degree}) {
            DominantResult fast, reference;
            const int got = FastCheckedFindDominant(c.sample, c.white, fast, ObserverFromArgument(observer));
            const int expected = CheckedFindDominant(c.sample, c.white, reference, ObserverFromArgument(observer));
            EXPECT_EQ(got != kFastUndecided, c.decided) << c.white.x << ", " << c.white.y << " / " << c.sample.x;
            // An undecided case has no fast result to compare; for it, the check above that it was
            // handed over is the whole test.
            if (got != kFastUndecided) {
                EXPECT_EQ(got, expected);
                EXPECT_TRUE(SameBits(fast, reference));
            }
        }
    }
}

// The guard has teeth: without it, the same adversarial inputs find differing bits.
TEST(FastPath, ANarrowerGuardLetsWrongAnswersThrough) {
    // A guard of 0.0 takes the direct branch of Differential, and report = false keeps the
    // expected differences from failing the test. A count of zero would mean that the adversarial
    // inputs no longer reach the cases the guard exists for, and that the equality test above
    // proves little.
    const Tally t = Differential(0x5EED, 200000, 0.0, false);
    std::printf("without the guard band: %ld of %ld cases differ\n", t.differing, t.cases);
    EXPECT_GT(t.differing, 0);
}

// The inverse on every whole nanometre and a hair either side, at purities on and around the limits.
TEST(FastPath, TheInverseEqualsTheTablePath) {
    std::mt19937_64 random(19);
    long cases = 0, differing = 0;
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const int observer : {kObserver2Degree, kObserver10Degree}) {
            // Starts below 360 and ends above 700, so both ends of the range are crossed; the
            // statuses are compared too, and a refusal has to agree like an answer.
            for (int nm = 359; nm <= 702; ++nm) {
                const double whole = nm;
                // The second argument of nextafter only gives the direction: 0.0 steps one double
                // down, 1e9 one double up.
                for (const double wavelength : {whole, std::nextafter(whole, 0.0), std::nextafter(whole, 1e9),
                                                whole + std::uniform_real_distribution<double>(0, 1)(random)}) {
                    // 120 is listed with both its neighbours, so a limit that is inclusive on one
                    // path and exclusive on the other would show. The last purity is drawn afresh
                    // for each wavelength.
                    for (const double purity :
                         {0.0, 1e-300, 0.5, 33.3, 50.0, 100.0, 120.0, std::nextafter(120.0, 0.0),
                          std::nextafter(120.0, 1e9), std::uniform_real_distribution<double>(0, 120)(random)}) {
                        for (const double sign : {1.0, -1.0}) {
                            const DominantResult record = {wavelength, purity, sign};
                            double fast[2] = {1, 2}, reference[2] = {1, 2};
                            const int a = FastCheckedPointFromDominant(record, fast, ObserverFromArgument(observer));
                            const int b = CheckedPointFromDominant(record, reference, ObserverFromArgument(observer));
                            ++cases;
                            if (a != b || Bits(fast[0]) != Bits(reference[0]) || Bits(fast[1]) != Bits(reference[1])) {
                                if (++differing <= 5) {
                                    ADD_FAILURE()
                                        << "observer " << observer << " " << std::hexfloat << wavelength << " nm, "
                                        << purity << " %, sign " << sign << ": " << a << " vs " << b;
                                }
                            }
                        }
                    }
                }
            }
        }
        std::fesetround(FE_TONEAREST);
    }
    std::printf("inverse: %ld cases over four rounding modes, %ld differing\n", cases, differing);
    EXPECT_EQ(differing, 0);
}

// Complementary wavelengths at the edges of the purple sector, to the last bit, where the acceptance
// test compares the point's direction with the 360-nm and the last directions.
TEST(FastPath, TheInverseAtThePurpleSectorsEdges) {
    long edges = 0;
    for (const int observer : {kObserver2Degree, kObserver10Degree}) {
        for (const double purity : {5.0, 50.0, 100.0, 120.0}) {
            // Edges are located with the table path alone, in round-to-nearest; the point it
            // computes is dropped and only the status is used.
            auto status = [&](double nm) {
                double out[2];
                return CheckedPointFromDominant({nm, purity, -1.0}, out, ObserverFromArgument(observer));
            };
            // A quarter is a binary fraction, so nm stays exact however many steps are added, and
            // nm + 0.25 is precisely the next iteration's nm.
            for (double nm = 360.0; nm < 700.0; nm += 0.25) {
                if (status(nm) == status(nm + 0.25)) continue;
                double a = nm, b = nm + 0.25;  // bisect the flip to adjacent doubles
                // Invariant: status(a) differs from status(b). The midpoint replaces whichever end
                // shares its status, so the flip stays between them until no double is left in
                // between. Below 512 nm, 0.25 spans 2^42 doubles, which takes 42 halvings.
                while (std::nextafter(a, b) != b) {
                    const double m = a + (b - a) / 2;
                    (status(m) == status(a) ? a : b) = m;
                }
                ++edges;
                double at = a;
                // Six doubles down from a, then twelve values upward: a - 6 to a + 5 counted in
                // doubles, with b at a + 1. Both sides of the flip are covered.
                for (int k = 0; k < 6; ++k) at = std::nextafter(at, 0.0);
                for (int k = 0; k < 12; ++k, at = std::nextafter(at, 1e9)) {
                    // The edge was found in round-to-nearest and may fall on a neighbouring double
                    // in another mode, which is why every mode is tried on the whole window.
                    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
                        ASSERT_EQ(std::fesetround(mode), 0);
                        double fast[2] = {1, 2}, reference[2] = {1, 2};
                        const int got =
                            FastCheckedPointFromDominant({at, purity, -1.0}, fast, ObserverFromArgument(observer));
                        const int expected =
                            CheckedPointFromDominant({at, purity, -1.0}, reference, ObserverFromArgument(observer));
                        // Restored before the comparison is reported, and before the next
                        // bisection, which relies on round-to-nearest.
                        std::fesetround(FE_TONEAREST);
                        EXPECT_TRUE(got == expected && Bits(fast[0]) == Bits(reference[0]) &&
                                    Bits(fast[1]) == Bits(reference[1]))
                            << "observer " << observer << " " << std::hexfloat << at << " nm, " << purity << " %";
                    }
                }
            }
        }
    }
    std::printf("inverse: %ld edges of the purple sector, each within six doubles, in four rounding modes\n", edges);
    // Two observers and four purities make eight combinations, so this asks for more than one edge
    // per combination on average; a scan that found none would otherwise pass without comparing
    // anything.
    EXPECT_GT(edges, 8);
}

}  // namespace
}  // namespace calcframe
