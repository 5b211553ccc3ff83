// Per-call cost of the two calculations against their floor: the arc tangents (and tangent) they must evaluate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "calcframe/calcframe.h"
#include "engine/numeric.h"
#include "locus/locus_selection.h"

namespace {

using calcframe::kLocusSize;

constexpr XyzTriple kD65 = {95.047, 100.0, 108.883};

struct Sample {
    const char* name;
    int observer;
    bool d65;
    double x, y;
};

const Sample kSamples[] = {
    {"2deg/E/dominant", 1, false, 0.45, 0.41},     {"2deg/E/complementary", 1, false, 0.30, 0.20},
    {"2deg/D65/dominant", 1, true, 0.45, 0.41},    {"2deg/D65/complementary", 1, true, 0.25, 0.15},
    {"10deg/E/dominant", 2, false, 0.45, 0.41},    {"10deg/E/complementary", 2, false, 0.30, 0.20},
    {"10deg/D65/dominant", 2, true, 0.60, 0.30},   {"10deg/D65/complementary", 2, true, 0.30, 0.20},
};

YxyTriple WhiteOf(const Sample& s) {
    if (!s.d65) return calcframe::kEqualEnergyWhite;
    const double sum = (kD65.X + kD65.Y) + kD65.Z;
    return {kD65.Y, kD65.X / sum, kD65.Y / sum};
}

// The work no implementation can avoid: one arc tangent per locus point, one for the sample.
double AngleFloor(const calcframe::SpectralLocus& locus, const YxyTriple& white, double dx, double dy) {
    double sum = 0.0;
    for (int i = 0; i < kLocusSize; ++i) sum += std::atan2(locus[i].y - white.y, locus[i].x - white.x);
    return sum + std::atan2(dy, dx);
}

void Absolute(benchmark::State& state, Sample s) {
    const YxyTriple sample = {50.0, s.x, s.y};
    const ColorData data = {3, &sample};
    DominantResult result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&sample);
        benchmark::DoNotOptimize(CalcFrame_Absolute(s.observer, s.d65 ? 1 : 0, &data, nullptr, &kD65, &result));
        benchmark::ClobberMemory();
    }
}

void AbsoluteFloor(benchmark::State& state, Sample s) {
    const YxyTriple white = WhiteOf(s);
    const calcframe::SpectralLocus& locus = calcframe::LocusFor(s.observer);
    double dx = s.x - white.x, dy = s.y - white.y;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dx);
        benchmark::DoNotOptimize(dy);
        benchmark::DoNotOptimize(AngleFloor(locus, white, dx, dy));
    }
}

struct Inverse {
    const char* name;
    int observer;
    double wavelength, purity;
};

const Inverse kInverses[] = {
    {"2deg/dominant", 1, 583.300854134, 58.145435588},
    {"2deg/complementary", 1, -563.716722028, 46.268695053},
    {"10deg/dominant", 2, 579.273205289, 58.0},
    {"10deg/complementary", 2, -557.818187146, 48.764686284},
};

void Invert(benchmark::State& state, Inverse v) {
    const double input[2] = {v.wavelength, v.purity};
    double output[2];
    for (auto _ : state) {
        benchmark::DoNotOptimize(&input);
        benchmark::DoNotOptimize(CalcFrame_Invert(v.observer, 0, input, output));
        benchmark::ClobberMemory();
    }
}

// The inverse's floor: the table's arc tangents, one tangent, and the acceptance test's arc tangent
// for a complementary wavelength.
void InvertFloor(benchmark::State& state, Inverse v) {
    const YxyTriple white = calcframe::kEqualEnergyWhite;
    const calcframe::SpectralLocus& locus = calcframe::LocusFor(v.observer);
    double theta = 60.0, q = 0.1, r = 0.2;
    const bool complementary = v.wavelength < 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(theta);
        double sum = 0.0;
        for (int i = 0; i < kLocusSize; ++i) sum += std::atan2(locus[i].y - white.y, locus[i].x - white.x);
        sum += std::tan((theta * calcframe::kPi) / 180.0);
        if (complementary) sum += std::atan2(q, r);
        benchmark::DoNotOptimize(sum);
    }
}

// The fastest of the repetitions: what the code costs when nothing else on the machine interferes.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Collects each benchmark's fastest time per call so that every call can be shown against its floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\n%-40s %12s %12s %8s\n", "call (fastest of the repetitions)", "ns/call", "floor ns", "ratio");
        for (const auto& [name, ns] : times_) {
            if (name.rfind("floor/", 0) == 0) continue;
            const auto floor = times_.find("floor/" + name);
            if (floor == times_.end()) continue;
            std::printf("%-40s %12.1f %12.1f %8.3f\n", name.c_str(), ns, floor->second, ns / floor->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

void Configure(benchmark::internal::Benchmark* b) {
    b->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("min", Fastest);
}

int main(int argc, char** argv) {
    // Each call next to its floor, so that both see the same state of the machine.
    for (const Sample& s : kSamples) {
        Configure(benchmark::RegisterBenchmark((std::string("CalcFrame_Absolute/") + s.name).c_str(), Absolute, s));
        Configure(benchmark::RegisterBenchmark((std::string("floor/CalcFrame_Absolute/") + s.name).c_str(),
                                               AbsoluteFloor, s));
    }
    for (const Inverse& v : kInverses) {
        Configure(benchmark::RegisterBenchmark((std::string("CalcFrame_Invert/") + v.name).c_str(), Invert, v));
        Configure(benchmark::RegisterBenchmark((std::string("floor/CalcFrame_Invert/") + v.name).c_str(),
                                               InvertFloor, v));
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
