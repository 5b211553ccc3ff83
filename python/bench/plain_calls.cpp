// The floor the Python package is measured against: CalcFrame_Absolute called directly from C++, on
// one thread and on several, over the same kind of samples. Prints seconds per pass.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "calcframe/calcframe.h"

// Loads the plug-in named on the command line and fills the samples before the clock starts. It
// then splits them into contiguous ranges and times worker threads that call the entry once per
// sample. Each worker writes only its own preallocated result slots, so no lock is needed.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PLUGIN SAMPLES THREADS [XY_FILE]\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    auto absolute =
        library != nullptr ? reinterpret_cast<CalcFrame_AbsoluteFn>(dlsym(library, "CalcFrame_Absolute")) : nullptr;
    if (absolute == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    const std::size_t n = std::strtoull(argv[2], nullptr, 10);
    const unsigned threads = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    // The fixed seed gives repeated runs the same samples.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> u(0.0, 0.8);
    std::vector<YxyTriple> samples(n);
    for (YxyTriple& s : samples) s = {100.0, u(random), u(random)};
    if (argc > 4) {  // the very samples the Python side gets: n (x, y) doubles
        std::FILE* f = std::fopen(argv[4], "rb");
        for (YxyTriple& s : samples) {
            double xy[2];
            if (f == nullptr || std::fread(xy, sizeof xy, 1, f) != 1) return 2;
            s = {100.0, xy[0], xy[1]};
        }
        std::fclose(f);
    }
    std::vector<DominantResult> results(n);
    const XyzTriple white = {95.047, 100.0, 108.883};
    auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const ColorData data = {kColorDataYxy, &samples[i]};
            // A nonzero selector makes the call use the given white, not the equal-energy one.
            absolute(kObserver2Degree, 1, &data, nullptr, &white, &results[i]);
        }
    };
    // The time includes starting and joining the workers; this thread only waits.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    // Rounded up so that no sample is left over: 5 samples on 4 threads give step 2 and ranges
    // 0-2, 2-4 and 4-5; the fourth begins at 6, past its end 5, and runs nothing.
    const std::size_t step = (n + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        const std::size_t begin = t * step, end = std::min(n, begin + step);
        workers.emplace_back(run, begin, end);
    }
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    return 0;
}
