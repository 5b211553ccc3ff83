// Per-call cost of the two calculations, the fast path (what the exports run) next to the table path
// (the reference) in one process, so that both see the same state of the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "calcframe/calcframe.h"
#include "engine/prepared_white.h"
#include "engine/reference/dominant.h"
#include "engine/reference/inverse.h"
#include "engine/numeric.h"
#include "locus/chromaticity.h"
#include "locus/observers.h"

namespace {

// With whiteSelect 0 it is still handed to the calls, but the reference path then takes the
// equal-energy white and doesn't read it.
constexpr XyzTriple kD65 = {95.047, 100.0, 108.883};

// A case: samples and whites cycled through, so that branch predictors see a realistic mix.
struct Case {
    const char* name;
    int observer;
    int whiteSelect;
    // Holds one white or 1024 and must not be empty, since the loops index it modulo its size. A
    // size of exactly one is also what puts a case into the prepared-white rows.
    std::vector<XyzTriple> whites;
    std::vector<YxyTriple> samples;
};

// The fixed seed gives each run the same inputs. One generator serves all the draws in sequence,
// so a new set of samples or whites placed before an existing one changes the values that follow
// it.
std::vector<Case> Cases() {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto samples = [&](double x0, double x1, double y0, double y1) {
        std::vector<YxyTriple> s(1024);
        for (YxyTriple& p : s) p = {50.0, x0 + (x1 - x0) * u(random), y0 + (y1 - y0) * u(random)};
        return s;
    };
    auto whites = [&](bool outside) {
        std::vector<XyzTriple> w(1024);
        for (XyzTriple& p : w) {
            // Inside: around the usual whites; outside: below the purple line or beyond the red end.
            const double x = outside ? 0.3 + 0.6 * u(random) : 0.25 + 0.2 * u(random);
            const double y = outside ? (u(random) < 0.5 ? -0.3 * u(random) : 0.05 * u(random)) : 0.25 + 0.2 * u(random);
            // Scales the chromaticity to Y = 100: x = y = 0.3 gives X = 100 and Z = 0.4 / 0.3 *
            // 100 = 133.3. A negative y makes X and Z negative, yet the ratios still return the
            // same x and y: (0.5, -0.1) gives (-500, 100, -600), whose sum is -1000.
            p = {x / y * 100.0, 100.0, (1.0 - x - y) / y * 100.0};
        }
        return w;
    };
    // All cases share these samples, so rows differ by observer and white alone. The box reaches
    // past real colours: x = 0.7 with y = 0.8 sums to more than 1.
    const std::vector<YxyTriple> all = samples(0.0, 0.75, 0.0, 0.85);
    return {
        {"2deg E", 1, 0, {kD65}, all},
        {"10deg E", 2, 0, {kD65}, all},
        {"2deg D65 as (X,Y,Z)", 1, 1, {kD65}, all},
        {"10deg D65 as (X,Y,Z)", 2, 1, {kD65}, all},
        {"10deg random whites inside", 2, 1, whites(false), all},
        {"2deg random whites inside", 1, 1, whites(false), all},
        {"2deg whites outside the locus", 1, 1, whites(true), all},
    };
}

// The observer record of an exports' observer code (the bench's codes are the table's own).
const calcframe::Observer& ObserverOf(int code) {
    for (const calcframe::Observer& o : calcframe::kObservers) {
        if (o.abiCode == code) return o;
    }
    // An unknown code falls back to the default observer instead of failing, so a mistyped code in
    // a case would quietly time the reference path for that observer.
    return calcframe::kDefaultObserver;
}

// What CalcFrame_Absolute computed before the fast path: the white as DominantFromColorData takes it,
// then the table path.
int ReferenceAbsolute(int observer, int whiteSelect, const YxyTriple& sample, const XyzTriple& w, DominantResult& r) {
    YxyTriple white = calcframe::kEqualEnergyWhite;
    calcframe::Xy xy{};
    if (whiteSelect != 0) {
        // A white whose X + Y + Z is unusable ends the call with 0 before any table work, and r
        // keeps whatever it held.
        if (!calcframe::UsableWhiteSum(calcframe::ChromaticityOf(w, xy))) return 0;
        white = {w.Y, xy.x, xy.y};
    }
    const int status = calcframe::CheckedFindDominant(sample, white, r, ObserverOf(observer));
    // On status 1 the sign is folded into the wavelength: 550 with sign -1 becomes -550. Invert
    // builds its fast input in the same signed form.
    if (status == 1) r.wavelength = r.sign * r.wavelength;
    return status;
}

// Times one path over a case. The index arithmetic and the test of `fast` sit inside the timed
// loop for both paths, so they add the same small cost to each figure.
void Absolute(benchmark::State& state, const Case& c, bool fast) {
    size_t i = 0;
    DominantResult result;
    for (auto _ : state) {
        const YxyTriple& s = c.samples[i % c.samples.size()];
        // One counter drives both lists: with 1024 of each, sample k meets white k on every pass,
        // while a single white is reused for all samples.
        const XyzTriple& w = c.whites[i % c.whites.size()];
        ++i;
        if (fast) {
            const ColorData data = {kColorDataYxy, &s};
            benchmark::DoNotOptimize(CalcFrame_Absolute(c.observer, c.whiteSelect, &data, nullptr, &w, &result));
        } else {
            benchmark::DoNotOptimize(ReferenceAbsolute(c.observer, c.whiteSelect, s, w, result));
        }
        // Makes the compiler assume memory is read here, so that stores into the result can't be
        // dropped although nothing uses them.
        benchmark::ClobberMemory();
    }
}

// Many samples under one white: prepared once outside the loop, then one sample per iteration.
void UnderOneWhite(benchmark::State& state, const Case& c) {
    // Only the first white is taken, so a case with many whites would be timed under one of them;
    // main registers just the cases that have a single white.
    const calcframe::PreparedWhite prepared(ObserverOf(c.observer), c.whiteSelect, &c.whites[0]);
    size_t i = 0;
    DominantResult result;
    for (auto _ : state) {
        const YxyTriple& s = c.samples[i++ % c.samples.size()];
        benchmark::DoNotOptimize(prepared.Absolute(s.x, s.y, result));
        benchmark::ClobberMemory();
    }
}

// What preparing a white costs: its table of 342 arc tangents.
void Prepare(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        const calcframe::PreparedWhite prepared(ObserverOf(c.observer), c.whiteSelect, &c.whites[0]);
        // Letting the object's address escape, together with the clobber below, keeps the
        // construction from being removed as unused work.
        benchmark::DoNotOptimize(&prepared);
        benchmark::ClobberMemory();
    }
}

struct InverseCase {
    const char* name;
    int observer;
    double sign;
};

// Times the way back from wavelength and purity to a point. The records are drawn before the timed
// loop from a generator seeded anew on each call, so the fast and the reference runs get identical
// inputs.
void Invert(benchmark::State& state, InverseCase c, bool fast) {
    std::mt19937_64 random(5);
    std::vector<DominantResult> records(1024);
    for (DominantResult& r : records) {
        // Complementary wavelengths stay within 495 to 565 nm, the greens whose complements are
        // purples; the other case spans nearly the whole visible range.
        const double nm = c.sign > 0 ? std::uniform_real_distribution<double>(380, 699)(random)
                                     : std::uniform_real_distribution<double>(495, 565)(random);
        r = {nm, std::uniform_real_distribution<double>(1, 100)(random), c.sign};
    }
    size_t i = 0;
    double output[2];
    for (auto _ : state) {
        const DominantResult& r = records[i++ % records.size()];
        if (fast) {
            // The export takes the sign within the wavelength, so 550 with sign -1 goes in as
            // -550; the reference takes the record with its sign apart.
            const double input[2] = {r.sign * r.wavelength, r.purity};
            benchmark::DoNotOptimize(CalcFrame_Invert(c.observer, 0, input, output));
        } else {
            benchmark::DoNotOptimize(calcframe::CheckedPointFromDominant(r, output, ObserverOf(c.observer)));
        }
        benchmark::ClobberMemory();
    }
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Collects each benchmark's fastest time per call, then prints the two paths side by side.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Keeps only the aggregate that main's configure registers as "min"; renaming it in
            // one place alone would leave both tables empty.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                // The key is the name as registered, without the suffixes the library adds for
                // repetitions. The time is in the benchmark's unit, nanoseconds by default, which
                // the column headings rely on.
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Print(const std::vector<std::string>& order) const {
        std::printf("\n%-44s %10s %12s %9s\n", "call (fastest of 7 repetitions)", "fast ns", "reference ns",
                    "speed-up");
        for (const std::string& name : order) {
            const auto f = times_.find("fast/" + name), r = times_.find("reference/" + name);
            // A row needs both paths, so a benchmark filter on the command line that leaves one
            // out drops the row.
            if (f == times_.end() || r == times_.end()) continue;
            std::printf("%-44s %10.1f %12.1f %8.1fx\n", name.c_str(), f->second, r->second, r->second / f->second);
        }
    }

    // Samples under one prepared white against the exports' calls, each in this run.
    void PrintOneWhite(const std::vector<std::string>& order) const {
        std::printf("\n%-44s %10s %9s %8s %10s  %s\n", "many samples under one white", "ns/sample", "call ns", "ratio",
                    "prepare us", "targets: <= 55 ns, ratio <= 0.5");
        for (const std::string& name : order) {
            const auto a = times_.find("one white/" + name), f = times_.find("fast/CalcFrame_Absolute " + name),
                       p = times_.find("prepare/" + name);
            if (a == times_.end() || f == times_.end() || p == times_.end()) continue;
            const double ratio = a->second / f->second;
            // Both targets must hold: 50 ns against a call of 90 ns is under 55, but the ratio of
            // 0.56 gives NOT MET.
            std::printf("%-44s %10.1f %9.1f %8.2f %10.2f  %s\n", name.c_str(), a->second, f->second, ratio,
                        p->second / 1000.0, a->second <= 55.0 && ratio <= 0.5 ? "met" : "NOT MET");
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // The registered benchmarks hold references to these cases and run only later, so the vector
    // must stay alive and must not be resized after registration.
    static const std::vector<Case> cases = Cases();
    static const InverseCase inverses[] = {{"CalcFrame_Invert 2deg dominant", 1, 1.0},
                                           {"CalcFrame_Invert 2deg complementary", 1, -1.0},
                                           {"CalcFrame_Invert 10deg dominant", 2, 1.0},
                                           {"CalcFrame_Invert 10deg complementary", 2, -1.0}};
    std::vector<std::string> order;
    auto configure = [](benchmark::internal::Benchmark* b) {
        // Seven repetitions, reported only as aggregates; the added statistic is the fastest, the
        // one least disturbed by other work on the machine.
        b->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("min", Fastest);
    };
    for (const Case& c : cases) {
        const std::string name = std::string("CalcFrame_Absolute ") + c.name;
        order.push_back(name);
        // The "fast/" and "reference/" prefixes are the keys the printing methods look up, so a
        // change here must be made there too.
        configure(benchmark::RegisterBenchmark(("fast/" + name).c_str(), Absolute, std::cref(c), true));
        configure(benchmark::RegisterBenchmark(("reference/" + name).c_str(), Absolute, std::cref(c), false));
    }
    std::vector<std::string> oneWhite;
    for (const Case& c : cases) {
        if (c.whites.size() != 1) continue;  // one white for all samples
        oneWhite.emplace_back(c.name);
        configure(
            benchmark::RegisterBenchmark((std::string("one white/") + c.name).c_str(), UnderOneWhite, std::cref(c)));
        configure(benchmark::RegisterBenchmark((std::string("prepare/") + c.name).c_str(), Prepare, std::cref(c)));
    }
    for (const InverseCase& c : inverses) {
        order.emplace_back(c.name);
        configure(benchmark::RegisterBenchmark((std::string("fast/") + c.name).c_str(), Invert, c, true));
        configure(benchmark::RegisterBenchmark((std::string("reference/") + c.name).c_str(), Invert, c, false));
    }
    benchmark::Initialize(&argc, argv);
    SideBySide reporter;
    // Passing the reporter replaces the library's default console output; the tables can be
    // printed only after this returns, when the times have been collected.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print(order);
    reporter.PrintOneWhite(oneWhite);
    benchmark::Shutdown();
    return 0;
}
