// Where the first order is trusted, does it agree with the Monte Carlo through the plug-in? A sweep over
// the diagram (whites E, D65, A, D50 and FL11 under 2 degrees, E and D65 under 10; u(x) = u(y) of 0.0005,
// 0.002 and 0.005; r of 0 and 0.7) that prints each sample whose first-order u or interval end differs
// from the Monte Carlo's by more than a share of the interval's width, and a summary. A validation run,
// not a ctest test (minutes on all cores): calcframe_uncertainty_sweep [grid step, 0.025] [share, 0.1].
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/linked_plugin.h"
#include "colour/observer.h"
#include "colour/uncertainty.h"
#include "colour/white_text.h"

namespace {

using namespace calcframe;

// `u` is the standard uncertainty of both x and y, and `r` their correlation.
struct Case {
    const char* white;
    int degrees;
    Xy sample;
    double u, r;
};

// Shared by all the threads and changed under the mutex. Each case adds to exactly one of
// `noResult`, `monteCarlo` and `firstOrder`; the other figures cover the first-order cases alone.
struct Tally {
    long noResult = 0, monteCarlo = 0, firstOrder = 0, rough = 0, uOff = 0, endOff = 0;
    double worstU = 0, worstEnd = 0;
    std::vector<std::string> lines;
};

// Runs the propagation with its default choice of method, and a second time with Monte Carlo
// forced if the first answer came from the first order. Both runs happen outside the lock, which
// is held just to update the tally, so the threads do not wait for each other's draws.
void Check(const Case& c, size_t index, double share, Tally& tally, std::mutex& m) {
    client::Conditions conditions;
    conditions.observer = colour::ObserverOfDegrees(c.degrees);
    std::string error;
    colour::ParseWhite(c.white, conditions, error);
    // Variances, then the covariance: u 0.002 and r 0.7 give 4e-6, 4e-6 and 2.8e-6.
    const colour::XyCovariance cov{c.u * c.u, c.u * c.u, c.r * c.u * c.u};
    const colour::Uncertainty first = colour::PropagateXy(client::LinkedPlugin(), conditions, c.sample, cov);
    // A result by another method has no first order to judge, so it is counted and left.
    if (!first.ok || first.method != "gum") {
        const std::lock_guard<std::mutex> lock(m);
        ++(first.ok ? tally.monteCarlo : tally.noResult);
        return;
    }
    colour::UncertaintyOptions how;
    how.monteCarlo = true;
    // The seed follows the case's index, not the thread, so a case gets the same seed however the
    // work is shared out.
    how.seed = 7 + index;
    const colour::Uncertainty mc = colour::PropagateXy(client::LinkedPlugin(), conditions, c.sample, cov, how);
    // Relative to the Monte Carlo's own u, whereas the ends below are measured against its
    // interval's width.
    const double uOff = std::fabs(first.uWavelength / mc.uWavelength - 1);
    // The worse end decides: [550.5, 561.2] against [550, 560] is off by 0.5 and 1.2, so 1.2 / 10
    // = 0.12, over a share of 0.1.
    const double endOff = std::max(std::fabs(first.low - mc.low), std::fabs(first.high - mc.high)) / (mc.high - mc.low);
    const std::lock_guard<std::mutex> lock(m);
    ++tally.firstOrder;
    tally.rough += mc.stable ? 0 : 1;
    tally.worstU = std::max(tally.worstU, uOff);
    tally.worstEnd = std::max(tally.worstEnd, endOff);
    tally.uOff += uOff > share ? 1 : 0;
    tally.endOff += endOff > share ? 1 : 0;
    // A case off in both ways adds to both counts but prints one line.
    if (uOff > share || endOff > share) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "%s/%d (%.3f, %.3f) u %.4f r %.1f: first order u %.4g [%.3f, %.3f], Monte Carlo u %.4g [%.3f, "
                      "%.3f] (%lld draws%s)",
                      c.white, c.degrees, c.sample.x, c.sample.y, c.u, c.r, first.uWavelength, first.low, first.high,
                      mc.uWavelength, mc.low, mc.high, mc.draws, mc.stable ? "" : ", rough");
        tally.lines.emplace_back(line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double step = argc > 1 ? std::atof(argv[1]) : 0.025, share = argc > 2 ? std::atof(argv[2]) : 0.1;
    // Written as a negation so that a NaN is refused too; text that is no number reads as 0 and is
    // refused as well.
    if (!(step >= 0.005 && share > 0)) {
        std::fprintf(stderr, "usage: calcframe_uncertainty_sweep [grid step >= 0.005] [share > 0]\n");
        return 2;
    }
    std::vector<Case> cases;
    const std::pair<const char*, int> whites[] = {{"E", 2},  {"D65", 2},  {"A", 2},   {"D50", 2},
                                                  {"E", 10}, {"D65", 10}, {"FL11", 2}};
    // At a step of 0.025, 0.73 / 0.025 = 29.2 gives 30 columns, with x from 0.03 to 0.755. Each
    // grid point makes 42 cases: seven whites, three u and two r.
    const int columns = static_cast<int>(0.73 / step) + 1, rows = static_cast<int>(0.85 / step) + 1;
    for (const auto& [white, degrees] : whites) {
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) {
                for (const double u : {0.0005, 0.002, 0.005}) {
                    for (const double r : {0.0, 0.7})
                        cases.push_back({white, degrees, {0.03 + i * step, 0.01 + j * step}, u, r});
                }
            }
        }
    }
    std::atomic<size_t> next{0};
    std::mutex m;
    Tally tally;
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the count is unknown, hence at least one thread.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        threads.emplace_back([&] {
            // The atomic counter hands each index to one thread, so slow Monte Carlo cases do not
            // hold up a fixed share of the work. Each thread stops at its first index past the
            // end.
            for (size_t i = next++; i < cases.size(); i = next++) Check(cases[i], i, share, tally, m);
        });
    }
    for (std::thread& t : threads) t.join();
    // Threads finish in no fixed order; sorting makes the output comparable between runs and
    // groups it by white.
    std::sort(tally.lines.begin(), tally.lines.end());
    for (const std::string& line : tally.lines) std::printf("%s\n", line.c_str());
    std::printf(
        "%zu cases: no result %ld, Monte Carlo by the rules %ld, first order %ld (its Monte Carlo rough: %ld); "
        "u off by more than %g: %ld, an interval end off by more than %g of the width: %ld; worst u %.3f, worst end "
        "%.3f\n",
        cases.size(), tally.noResult, tally.monteCarlo, tally.firstOrder, tally.rough, share, tally.uOff, share,
        tally.endOff, tally.worstU, tally.worstEnd);
    // Exits with 1 if any case was off, and with 2 above for bad arguments, so a script can tell
    // them apart.
    return tally.uOff + tally.endOff == 0 ? 0 : 1;
}
