// calcframe-host batch on a generated CSV: rows per second by thread count, scaling, peak memory,
// and the share of the host's CPU time spent outside the plug-in's calls.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/plugin_loader.h"

namespace {

struct Child {
    double wall, cpu;  // seconds
    long maxRssKiB;
    int exit;
};

// Runs the host as its own process (spawned, so that its peak memory is its own) and measures it.
Child RunHost(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {0, 0, 0, 127};
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec * 1e-6;
    return {wall, cpu, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

struct Row {
    double x, y;
};

// Writes `rows` samples as CSV; returns them when `keep`.
std::vector<Row> WriteCsv(const std::string& path, size_t rows, bool keep = true) {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> xs(0.05, 0.7), ys(0.02, 0.8);
    std::vector<Row> samples;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("id,x,y,label\n", f);
    for (size_t i = 0; i < rows; ++i) {
        const Row r = {xs(random), ys(random)};
        if (keep) samples.push_back(r);
        std::fprintf(f, "%zu,%.17g,%.17g,\"sample %zu\"\n", i, r.x, r.y, i);
    }
    std::fclose(f);
    return samples;
}

// Seconds the plug-in itself needs for the rows, called in-process on one thread.
double PluginSeconds(const std::vector<Row>& rows) {
    calcframe::client::PluginLibrary library;
    calcframe::client::PluginExports plugin;
    std::string error;
    if (!library.Open(CALCFRAME_PLUGIN_PATH, error) || !library.Resolve(plugin, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    double sink = 0.0;
    for (const Row& r : rows) {
        const YxyTriple sample = {100.0, r.x, r.y};
        const ColorData data = {3, &sample};
        DominantResult result;
        plugin.absolute(1, 0, &data, nullptr, nullptr, &result);
        sink += result.purity;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink == 42.0) std::puts("");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string input = dir + "/batch_bench_input.csv", output = dir + "/batch_bench_output.csv";
    // The host runs first, while this process is small: Linux counts a spawned child's memory from
    // the moment of the spawn, so a large parent would hide the child's own peak.
    WriteCsv(input, rows, false);

    std::vector<unsigned> counts = {1};
    for (unsigned n = 2; n < cores; n *= 2) counts.push_back(n);
    if (cores > 1) counts.push_back(cores);

    std::printf("calcframe-host batch, %zu rows, %u cores\n", rows, cores);
    std::printf("%8s %10s %14s %11s %14s %10s\n", "threads", "seconds", "rows/s", "efficiency", "peak MiB", "cpu s");
    double single = 0.0, singleCpu = 0.0;
    for (unsigned n : counts) {
        const Child c = RunHost({CALCFRAME_HOST_PATH, "batch", input, "-o", output, "--threads", std::to_string(n)});
        if (c.exit != 0) {
            std::fprintf(stderr, "calcframe-host exited %d\n", c.exit);
            return 1;
        }
        const double rate = rows / c.wall;
        if (n == 1) {
            single = rate;
            singleCpu = c.cpu;
        }
        std::printf("%8u %10.3f %14.0f %11.3f %14.1f %10.2f\n", n, c.wall, rate, rate / (n * single),
                    c.maxRssKiB / 1024.0, c.cpu);
    }
    // Streaming: four times the rows, the same memory.
    WriteCsv(input, 4 * rows, false);
    const Child big = RunHost({CALCFRAME_HOST_PATH, "batch", input, "-o", output});
    std::printf("%zu rows, all cores: %.3f s, peak %.1f MiB\n", 4 * rows, big.wall, big.maxRssKiB / 1024.0);
    const double plugin = PluginSeconds(WriteCsv(output, rows));
    std::printf("plug-in calls alone: %.3f s on one thread; share of the host's CPU time outside them: %.1f %%\n",
                plugin, 100.0 * (1.0 - plugin / singleCpu));

    std::remove(input.c_str());
    std::remove(output.c_str());
    return 0;
}
