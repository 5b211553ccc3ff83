// Many host threads calling the plug-in at once get what one thread gets.
#include <random>
#include <thread>
#include <vector>

#include "plugin_fixture.h"
#include "test_support.h"

namespace calcframe_test {
namespace {

// One input for both entries: `sample` and `white` go to the absolute call, `inverse` to the
// invert call, and `observer` to both.
struct Call {
    int observer, whiteSelect;
    YxyTriple sample;
    XyzTriple white;
    double inverse[2];
};

struct Answer {
    int absoluteStatus, invertStatus;
    DominantResult result;
    double point[2];
};

Answer Ask(const Call& c) {
    // Zeroed first, so an output that a call leaves unwritten still compares equal between two
    // runs.
    Answer a = {};
    const ColorData data = {3, &c.sample};
    a.absoluteStatus = Plugin().absolute(c.observer, c.whiteSelect, &data, nullptr, &c.white, &a.result);
    a.invertStatus = Plugin().invert(c.observer, 0, c.inverse, a.point);
    return a;
}

// Compares bits, so a NaN matches the same NaN and the slightest difference in rounding counts as
// a mismatch.
bool SameAnswer(const Answer& a, const Answer& b) {
    return a.absoluteStatus == b.absoluteStatus && a.invertStatus == b.invertStatus &&
           Bits(a.result.wavelength) == Bits(b.result.wavelength) && Bits(a.result.purity) == Bits(b.result.purity) &&
           Bits(a.result.sign) == Bits(b.result.sign) && Bits(a.point[0]) == Bits(b.point[0]) &&
           Bits(a.point[1]) == Bits(b.point[1]);
}

TEST(Threads, ConcurrentCallsMatchSingleThreadedCalls) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> xy(-0.1, 0.9), nm(360.0, 701.0), purity(0.0, 120.0);
    std::vector<Call> calls;
    for (int i = 0; i < 2000; ++i) {
        // Mixes both observers, a given white on every third call and the built-in one otherwise,
        // and a negative wavelength on every fourth. Braces evaluate left to right, which fixes
        // the order of the random draws.
        calls.push_back({1 + i % 2,
                         i % 3 == 0 ? 1 : 0,
                         {50, xy(random), xy(random)},
                         kD65,
                         {(i % 4 == 0 ? -1.0 : 1.0) * nm(random), purity(random)}});
    }
    // The answers are taken before any thread starts, which also loads the plug-in on this thread.
    std::vector<Answer> expected;
    for (const Call& c : calls) expected.push_back(Ask(c));

    const unsigned threads = 8;
    // Each thread writes its own element and the main thread reads them after the joins, so no
    // lock is needed.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            // Each thread walks the shared inputs from its own starting point.
            for (size_t k = 0; k < calls.size(); ++k) {
                // Thread 1 starts at 251 and thread 7 at 1757, wrapping to 0 after 243 calls, so
                // different inputs are in progress at once.
                const size_t i = (k + t * 251) % calls.size();
                if (!SameAnswer(Ask(calls[i]), expected[i])) ++mismatches[t];
            }
        });
    }
    for (std::thread& th : pool) th.join();
    for (unsigned t = 0; t < threads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace calcframe_test
