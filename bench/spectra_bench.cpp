// Spectra per second, beside the chromaticity-only rate, in one run: 5-nm reflectances (Sprague) under
// D65 and uneven 0.5-nm emission spectra (linear, an array spectrometer's grid), on one thread and on
// all cores, in alternating rounds, best of each. Measures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "client/conditions.h"
#include "client/linked_plugin.h"
#include "colour/spectrum_result.h"
#include "colour/white_text.h"

namespace {

using namespace calcframe::client;
using namespace calcframe::colour;

// One workload: its spectra share the wavelengths in nm, so each inner vector holds nm.size()
// values. The timed loop passes nm.data() with the spectrum's own length and relies on the two
// being equal.
struct Set {
    const char* name;
    SpectrumOptions options;
    std::vector<double> nm;
    std::vector<std::vector<double>> spectra;
};

Set Reflectances(std::mt19937_64& random, int count) {
    Set s{"5-nm reflectance, D65 (81 points, Sprague)", {}, {}, {}};
    s.options.kind = SpectrumKind::Reflectance;
    // Steps of 5 from 380 are exact in a double, so the loop does reach 780 and gives (780 - 380)
    // / 5 + 1 = 81 points.
    for (double nm = 380; nm <= 780; nm += 5) s.nm.push_back(nm);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < count; ++i) {
        const double peak = 420 + 300 * u(random), width = 20 + 80 * u(random), base = 0.05 * u(random);
        std::vector<double> v;
        // A Gaussian of height 0.8 on a base below 0.05 keeps the values between 0 and 0.85,
        // within the range of a reflectance.
        for (const double nm : s.nm) v.push_back(base + 0.8 * std::exp(-((nm - peak) / width) * ((nm - peak) / width)));
        s.spectra.push_back(std::move(v));
    }
    return s;
}

Set Emissions(std::mt19937_64& random, int count) {
    Set s{"uneven 0.5-nm emission (1000 points, linear)", {}, {}, {}};
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The count ends this loop, not a last wavelength. Steps lie between 0.45 and 0.55 nm, so the
    // grid rises strictly and its 999 steps end near 350 + 999 * 0.5, about 850 nm.
    for (double nm = 350.0; s.nm.size() < 1000; nm += 0.45 + 0.1 * u(random)) s.nm.push_back(nm);
    for (int i = 0; i < count; ++i) {
        const double peak = 450 + 200 * u(random), width = 8 + 20 * u(random);
        std::vector<double> v;
        // The noise term spans -0.0005 to 0.0005, so values far from the peak, where the Gaussian
        // is nearly 0, can be slightly negative.
        for (const double nm : s.nm)
            v.push_back(std::exp(-((nm - peak) / width) * ((nm - peak) / width)) + 0.001 * (u(random) - 0.5));
        s.spectra.push_back(std::move(v));
    }
    return s;
}

// The steady clock never goes back, so a change of the system time during a run cannot distort the
// duration.
double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `work(begin, end)` over [0, n) on `threads` threads.
double Run(unsigned threads, size_t n, const std::function<void(size_t, size_t)>& work) {
    return Seconds([&] {
        std::vector<std::thread> pool;
        // Rounded up so that the ranges cover all n items: n = 10 on 4 threads gives step 3 and
        // the ranges 0-3, 3-6, 6-9 and 9-10, the last one cut by std::min. Starting and joining
        // the threads is part of the measured time.
        const size_t step = (n + threads - 1) / threads;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work, std::min(n, t * step), std::min(n, (t + 1) * step));
        for (std::thread& t : pool) t.join();
    });
}

}  // namespace

int main() {
    const PluginExports& plugin = LinkedPlugin();
    // hardware_concurrency may return 0 when the count is unknown. Run divides by the number of
    // threads, so at least 1 is needed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::mt19937_64 random(5);
    // The fixed seed and the left-to-right evaluation of a braced list give the same draws in each
    // run. Swapping the two calls would change both sets.
    const Set sets[] = {Reflectances(random, 20000), Emissions(random, 4000)};
    // Filled once per set before any timing, so the printed rates leave out the cost of
    // PrepareSpectra.
    std::vector<SpectrumSetup> setups(2);
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!PrepareSpectra(sets[k].options, nullptr, setups[k], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::uniform_real_distribution<double> u(0.05, 0.7);
    std::vector<double> xs(200000), ys(200000);
    // x and y are drawn independently, so some pairs have x + y above 1, such as (0.6, 0.6), and
    // are no real chromaticity. They count in the rate as well.
    for (size_t i = 0; i < xs.size(); ++i) xs[i] = u(random), ys[i] = u(random);
    Conditions d65;
    std::string error;
    ParseWhite("D65", d65, error);
    std::vector<double> sink(cores, 0.0);

    const auto chromaticities = [&](size_t b, size_t e) {
        // Summed in a local and added to sink once at the end, so that threads do not keep writing
        // to neighbouring slots inside the timed loop.
        double s = 0;
        for (size_t i = b; i < e; ++i) s += CallAbsolute(plugin, d65, xs[i], ys[i]).result.purity;
        sink[b * cores / xs.size()] += s;
    };
    // k is captured by value because this parameter is gone by the time the returned function
    // runs. The other captures refer to locals of main, which outlive the threads because Run
    // joins them.
    const auto spectra = [&](int k) {
        return [&, k](size_t b, size_t e) {
            double s = 0;
            for (size_t i = b; i < e; ++i) {
                const std::vector<double>& v = sets[k].spectra[i];
                s += ComputeSpectrum(plugin, sets[k].options, setups[k], sets[k].nm.data(), v.data(), v.size()).xy.x;
            }
            sink[b * cores / sets[k].spectra.size()] += s;
        };
    };
    constexpr int kRounds = 7;
    // Seconds per item. Row 0 is the chromaticities and rows 1 and 2 are the two sets; column 0 is
    // one thread and column 1 all cores.
    double best[3][2];
    for (auto& b : best) b[0] = b[1] = 1e300;
    // Each round runs every workload once per thread count, so a slow spell of the machine is
    // spread over them instead of falling on one. The minimum keeps the least disturbed run.
    for (int r = 0; r < kRounds; ++r) {
        for (int t = 0; t < 2; ++t) {
            const unsigned threads = t == 0 ? 1 : cores;
            best[0][t] = std::min(best[0][t], Run(threads, xs.size(), chromaticities) / xs.size());
            for (int k = 0; k < 2; ++k) {
                best[k + 1][t] =
                    std::min(best[k + 1][t], Run(threads, sets[k].spectra.size(), spectra(k)) / sets[k].spectra.size());
            }
        }
    }
    std::printf(
        "spectra (best of %d rounds, %u cores)            per second, 1 thread   all cores   x a chromaticity\n",
        kRounds, cores);
    std::printf("%-48s %14.0f %14.0f %10s\n", "chromaticity only (x, y) -> CalcFrame_Absolute", 1 / best[0][0],
                1 / best[0][1], "1");
    // The last column divides single-thread times: 10.0 would mean that one spectrum costs as much
    // as ten chromaticity calls.
    for (int k = 0; k < 2; ++k) {
        std::printf("%-48s %14.0f %14.0f %10.1f\n", sets[k].name, 1 / best[k + 1][0], 1 / best[k + 1][1],
                    best[k + 1][0] / best[0][0]);
    }
    return sink[0] == 12345.678 ? 1 : 0;  // keeps the work
}
