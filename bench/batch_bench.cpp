// calcframe-host batch against its floor, in one run: the batch (a process of its own, file in, file
// out, and to /dev/null) at one thread and at all cores, and the plain plug-in calls on the same rows
// read from memory at one thread and at as many threads, in alternating rounds, best of each. It prints
// the ratios the batch is held to: its time per row over the calls' on one thread, its speed-up over the
// calls' on all cores (to a file and to /dev/null), and its time on all cores over its floor, the
// larger of the best copy of its bytes on the same disk and the calls on all cores; and, with every core
// busy spinning, the default thread count against one thread. Three files: random samples with
// white E, a ';' file with decimal commas, and a file whose every row names its white. Then the peak
// memory of a file four times as long, from a file and through a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/pipeline.h"
#include "client/conditions.h"
#include "client/linked_plugin.h"
#include "client/plugin_loader.h"
#include "colour/linked_explainer.h"
#include "colour/spectrum_result.h"
#include "colour/white_text.h"

namespace {

struct Child {
    double wall, cpu;  // seconds
    long maxRssKiB;
    int exit;
};

// The batch library in this process on one thread, as the page runs it: every row one call of the
// export (as the host, whose plug-in is loaded), then the rows under one white through the white
// prepared once (a linked plug-in's); the same bytes, checked.
void PreparedWhiteRow(const std::string& input, int rounds) {
    std::FILE* f = std::fopen(input.c_str(), "rb");
    std::string text;
    char buffer[1 << 16];
    for (size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    if (f != nullptr) std::fclose(f);
    calcframe::client::PluginExports exportsOnly = calcframe::client::LinkedPlugin();
    exportsOnly.prepareWhite = nullptr;
    calcframe::batch::BatchOptions options;
    options.messages = nullptr;
    double each = 1e30, prepared = 1e30;
    std::string a, b;
    const auto run = [&](const calcframe::client::PluginExports& plugin, std::string& out) {
        out.clear();
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        calcframe::batch::RunBatchText(plugin, calcframe::colour::LinkedExplainer(), text, options, out, error);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int r = 0; r < rounds; ++r) {
        each = std::min(each, run(exportsOnly, a));
        prepared = std::min(prepared, run(calcframe::client::LinkedPlugin(), b));
    }
    std::printf(
        "the batch in this process, white E, one thread: every row a call %.3f s, under the white prepared "
        "once %.3f s: %.2fx%s\n",
        each, prepared, prepared / each, a == b ? ", the same bytes" : ", DIFFERENT BYTES");
}

// Runs the host as its own process (spawned, so that its peak memory is its own) and measures it.
Child Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;  // what a run prints is not the bench's
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return {0, 0, 0, 127};
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    return {wall, cpu, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The hosts are spawned by a small process forked before the bench holds any rows: the kernel counts
// a spawned child's peak memory from the memory of the process that spawned it, and the bench's own
// (a million calls in memory) would be reported as the host's.
class Launcher {
public:
    Launcher() {
        if (pipe(requests_) != 0 || pipe(replies_) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(requests_[1]);
            close(replies_[0]);
            Serve();
            _exit(0);
        }
        close(requests_[0]);
        close(replies_[1]);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    ~Launcher() {
        close(requests_[1]);  // the launcher sees the end and leaves
        close(replies_[0]);
        waitpid(pid_, nullptr, 0);
    }

    Child Run(const std::vector<std::string>& args) {
        std::string request;
        for (const std::string& a : args) request.append(a).push_back('\0');
        const std::uint32_t size = static_cast<std::uint32_t>(request.size());
        Child child{0, 0, 0, 127};
        if (!WriteAll(requests_[1], &size, sizeof size) || !WriteAll(requests_[1], request.data(), size) ||
            !ReadAll(replies_[0], &child, sizeof child)) {
            return {0, 0, 0, 127};
        }
        return child;
    }

private:
    void Serve() const {
        std::uint32_t size = 0;
        while (ReadAll(requests_[0], &size, sizeof size)) {
            std::string request(size, '\0');
            if (!ReadAll(requests_[0], request.data(), size)) return;
            std::vector<std::string> args;
            for (size_t at = 0; at < request.size();) {
                const size_t end = request.find('\0', at);
                args.push_back(request.substr(at, end - at));
                at = end + 1;
            }
            const Child child = Spawn(args);
            if (!WriteAll(replies_[1], &child, sizeof child)) return;
        }
    }
    static bool ReadAll(int fd, void* data, size_t size) {
        for (auto* p = static_cast<char*>(data); size > 0;) {
            const ssize_t n = read(fd, p, size);
            if (n <= 0) return false;
            p += n, size -= static_cast<size_t>(n);
        }
        return true;
    }
    static bool WriteAll(int fd, const void* data, size_t size) {
        for (const auto* p = static_cast<const char*>(data); size > 0;) {
            const ssize_t n = write(fd, p, size);
            if (n <= 0) return false;
            p += n, size -= static_cast<size_t>(n);
        }
        return true;
    }

    int requests_[2] = {-1, -1}, replies_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// Where the bench's files go: a folder on the disk's file system (the current directory's
// batch-bench-files), since the floor is the disk's: on tmpfs the fsync before the rename costs nothing.
std::string FilesDirectory(const std::string& given) {
    const std::string dir = given.empty() ? "batch-bench-files" : given;
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Whether a folder lies on tmpfs (a RAM disk), where no floor of the disk can be measured.
bool OnTmpfs(const std::string& dir) {
    struct statfs fs = {};
    return statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// One row as the plug-in takes it: the sample and the white it is computed under.
struct Call {
    YxyTriple sample;
    std::int32_t whiteSelect;
    XyzTriple white;
};

enum class Kind { WhiteE, DecimalCommas, PerRowWhites };

// Writes `rows` samples as CSV of the kind; returns the calls the rows ask for.
std::vector<Call> WriteCsv(const std::string& path, size_t rows, Kind kind, bool keep = true) {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> xs(0.05, 0.7), ys(0.02, 0.8);
    const char* whites[] = {"D65", "A", "F11", "94.811 100 107.304", "D50"};
    std::vector<Call> calls;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(kind == Kind::WhiteE          ? "id,x,y,label\n"
               : kind == Kind::DecimalCommas ? "id;x;y;label\n"
                                             : "id,x,y,white\n",
               f);
    char line[160];
    for (size_t i = 0; i < rows; ++i) {
        const double x = xs(random), y = ys(random);
        Call call = {{100.0, x, y}, 0, {100.0, 100.0, 100.0}};
        if (kind == Kind::PerRowWhites) {
            calcframe::client::Conditions c;
            std::string error;
            calcframe::colour::ParseWhite(whites[i % 5], c, error);
            call.whiteSelect = c.whiteSelect;
            call.white = c.white;
            std::snprintf(line, sizeof line, "%zu,%.17g,%.17g,%s\n", i, x, y, whites[i % 5]);
        } else if (kind == Kind::DecimalCommas) {
            std::snprintf(line, sizeof line, "%zu;%.17g;%.17g;sample %zu\n", i, x, y, i);
            for (char* c = line; *c != '\0'; ++c) *c = *c == '.' ? ',' : *c;
        } else {
            std::snprintf(line, sizeof line, "%zu,%.17g,%.17g,\"sample %zu\"\n", i, x, y, i);
        }
        std::fputs(line, f);
        if (keep) calls.push_back(call);
    }
    std::fclose(f);
    return calls;
}

// Seconds the plug-in itself needs for the calls, read from memory, split over `threads` threads.
double CallSeconds(const calcframe::client::PluginExports& plugin, const std::vector<Call>& calls, unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    auto part = [&](size_t begin, size_t end, double* sink) {
        double s = 0.0;
        for (size_t i = begin; i < end; ++i) {
            const Call& c = calls[i];
            const ColorData data = {3, &c.sample};
            DominantResult result;
            plugin.absolute(1, c.whiteSelect, &data, nullptr, &c.white, &result);
            s += result.purity;
        }
        *sink = s;
    };
    std::vector<double> sinks(threads);
    std::vector<std::thread> workers;
    const size_t step = (calls.size() + threads - 1) / threads;
    for (unsigned t = 1; t < threads; ++t) {
        workers.emplace_back(part, std::min(calls.size(), t * step), std::min(calls.size(), (t + 1) * step), &sinks[t]);
    }
    part(0, std::min(calls.size(), step), &sinks[0]);
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sinks[0] == 42.0) std::puts("");
    return seconds;
}

// The floor the files set: the best copy this machine makes of the same bytes. One thread reads the
// input in 1 MiB reads and writes a fresh file of the output's size beside it in 1 MiB writes, asking
// the kernel to start writing back every 8 MiB (sync_file_range, as the host does), then fsync and a
// rename to a name that does not exist (replacing a large file costs the kernel extra: the old file's
// pages are freed). The batch on any number of cores cannot be faster: one file is written by one
// thread at a time (the kernel holds the file's lock for every write).
double FilesSeconds(const std::string& input, const std::string& dir, long long outputSize) {
    const std::string temporary = dir + "/floor.tmp", target = dir + "/floor.csv";
    std::remove(target.c_str());
    const auto start = std::chrono::steady_clock::now();
    constexpr size_t kBlock = size_t{1} << 20;
    constexpr long long kWriteback = 8LL << 20;
    std::vector<char> block(kBlock);
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    long long left = outputSize, written = 0, started = 0;
    const auto put = [&](ssize_t n) {
        const ssize_t w = write(out, block.data(), static_cast<size_t>(std::min<long long>(n, left)));
        if (w <= 0) return false;
        left -= w, written += w;
        if (written - started >= kWriteback) {
            sync_file_range(out, started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
        return true;
    };
    for (ssize_t n; left > 0 && (n = read(in, block.data(), block.size())) > 0;) {
        if (!put(n)) break;
    }
    while (left > 0 && put(static_cast<ssize_t>(kBlock))) {}
    fsync(out);
    close(out);
    close(in);
    std::rename(temporary.c_str(), target.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(target.c_str());
    return seconds;
}

long long SizeOf(const std::string& path) {
    struct stat s = {};
    return stat(path.c_str(), &s) == 0 ? static_cast<long long>(s.st_size) : 0;
}

// calcframe-host spectrum on a wide file of 1-nm emission spectra, on one thread and on all cores, against
// the same spectra computed from arrays in memory on one thread (what the Python package does per
// spectrum, without reading any text): the host's time a spectrum over that, and its peak memory.
void SpectraRows(Launcher& launcher, const calcframe::client::PluginExports& plugin, const std::string& dir, int rounds,
                 unsigned cores) {
    constexpr int kSpectra = 20000;
    const std::string input = dir + "/spectra_bench_input.csv", output = dir + "/spectra_bench_output.csv";
    std::vector<double> nm;
    for (int w = 380; w <= 780; ++w) nm.push_back(w);
    std::vector<std::vector<double>> spectra;
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string csv = "id";
    for (const double w : nm) csv += "," + std::to_string(static_cast<int>(w));
    csv += "\n";
    char value[32];
    for (int i = 0; i < kSpectra; ++i) {
        const double peak = 450 + 200 * u(random), width = 8 + 20 * u(random);
        std::vector<double> v;
        csv += "led " + std::to_string(i);
        for (const double w : nm) {
            std::snprintf(value, sizeof value, "%.6g", std::exp(-((w - peak) / width) * ((w - peak) / width)));
            csv += ",";
            csv += value;
            v.push_back(std::strtod(value, nullptr));  // the values the file holds
        }
        csv += "\n";
        spectra.push_back(std::move(v));
    }
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(csv.data(), 1, csv.size(), f);
        std::fclose(f);
    }
    calcframe::colour::SpectrumOptions options;
    calcframe::colour::SpectrumSetup setup;
    std::string error;
    if (!calcframe::colour::PrepareSpectra(options, nullptr, setup, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    // calcframe-host spectrum on the input, on one thread or all cores: the best time of each, the peak.
    const auto timed = [&](unsigned threads, double& bestOne, double& bestAll, long& peak) {
        std::remove(output.c_str());
        const Child c =
            launcher.Run({CALCFRAME_HOST_PATH, "spectrum", input, "-o", output, "--threads", std::to_string(threads)});
        if (c.exit != 0) {
            std::fprintf(stderr, "calcframe-host spectrum exited %d\n", c.exit);
            std::exit(1);
        }
        double& best = threads == 1 ? bestOne : bestAll;
        best = std::min(best, c.wall);
        peak = std::max(peak, c.maxRssKiB);
    };
    double arrays = 1e30, one = 1e30, all = 1e30, sink = 0;
    long rss = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::vector<double>& v : spectra) {
            sink += calcframe::colour::ComputeSpectrum(plugin, options, setup, nm.data(), v.data(), v.size()).xy.x;
        }
        arrays = std::min(arrays, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (const unsigned threads : {1u, cores}) timed(threads, one, all, rss);
    }
    std::printf(
        "spectrum, %d 1-nm emission spectra in a wide file (%.0f MB): one thread %.3f s, %.1f us a spectrum, "
        "against %.1f us from arrays in memory: %.2fx (target at most 1.5); all cores %.3f s (speed-up %.2f); "
        "peak %.1f MiB (target under 64)%s\n",
        kSpectra, csv.size() / 1e6, one, one / kSpectra * 1e6, arrays / kSpectra * 1e6, one / arrays, all, one / all,
        rss / 1024.0, sink == 12345.678 ? " " : "");
    // The same spectra as a long file (one spectrum a column): read whole, its values held as doubles.
    std::string longCsv = "nm";
    for (int i = 0; i < kSpectra; ++i) longCsv += ",led " + std::to_string(i);
    longCsv += "\n";
    for (std::size_t w = 0; w < nm.size(); ++w) {
        longCsv += std::to_string(static_cast<int>(nm[w]));
        for (const std::vector<double>& v : spectra) {
            std::snprintf(value, sizeof value, ",%.6g", v[w]);
            longCsv += value;
        }
        longCsv += "\n";
    }
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(longCsv.data(), 1, longCsv.size(), f);
        std::fclose(f);
    }
    double longOne = 1e30, longAll = 1e30;
    long longRss = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const unsigned threads : {1u, cores}) timed(threads, longOne, longAll, longRss);
    }
    const double doublesMiB = static_cast<double>(kSpectra) * static_cast<double>(nm.size()) * 8 / (1 << 20);
    std::printf(
        "spectrum, the same as a long file (%.0f MB): one thread %.3f s, all cores %.3f s (speed-up %.2f); peak "
        "%.1f MiB against its values' %.1f MiB as doubles (target at most %.1f: 1.2 times that and 64)\n",
        longCsv.size() / 1e6, longOne, longAll, longOne / longAll, longRss / 1024.0, doublesMiB, 1.2 * doublesMiB + 64);
    std::remove(input.c_str());
    std::remove(output.c_str());
}

// Every core busy spinning on other work: the default thread count against one thread, the best of
// `rounds` each, `host` the command that runs calcframe-host.
void BusyRow(Launcher& launcher, const std::vector<std::string>& host, const char* label, const std::string& input,
             const std::string& output, int rounds, unsigned cores) {
    const auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> command = host;
        command.insert(command.end(), args.begin(), args.end());
        std::remove(output.c_str());
        const Child c = launcher.Run(command);
        if (c.exit != 0) {
            std::fprintf(stderr, "calcframe-host%s exited %d\n", label, c.exit);
            std::exit(1);
        }
        return c.wall;
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned t = 0; t < cores; ++t) {
        load.emplace_back([&stop] {
            for (volatile unsigned long spin = 0; !stop.load(std::memory_order_relaxed);) spin = spin + 1;
        });
    }
    double one = 1e30, byDefault = 1e30;
    for (int r = 0; r < rounds; ++r) {
        one = std::min(one, run({"batch", input, "-o", output, "--threads", "1"}));
        byDefault = std::min(byDefault, run({"batch", input, "-o", output}));
    }
    stop = true;
    for (std::thread& t : load) t.join();
    std::remove(output.c_str());
    std::printf(
        "every core busy with %u spinning threads%s: one thread %.3f s, the default %.3f s: %.2fx (target at most "
        "1.2)\n",
        cores, label, one, byDefault, byDefault / one);
}

// A process's start, the median of 21: the host's shortest commands against /bin/true's (the system's own
// cost of a process), and a one-row batch.
void StartRows(Launcher& launcher) {
    const auto median = [&](const std::vector<std::string>& args) {
        std::vector<double> walls;
        for (int i = 0; i < 21; ++i) walls.push_back(launcher.Run(args).wall);
        std::sort(walls.begin(), walls.end());
        return walls[walls.size() / 2] * 1e3;
    };
    const double none = median({"/bin/true"});
    const double absolute = median({CALCFRAME_HOST_PATH, "absolute", "0.45", "0.41"});
    const double info = median({CALCFRAME_HOST_PATH, "info"});
    std::printf(
        "start (median of 21): absolute %.1f ms, info %.1f ms, /bin/true %.1f ms (the system's own); "
        "target about 4 ms\n",
        absolute, info, none);
}

struct Best {
    double batch1 = 1e30, batchN = 1e30, calls1 = 1e30, callsN = 1e30, files = 1e30, null1 = 1e30, nullN = 1e30;
    long rss = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Launcher launcher;  // first: forked while the bench is small
    const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::string dir = FilesDirectory(argc > 2 ? argv[2] : "");
    // Nine rounds: on a shared VM the best of five still moved the floor ratios by a third from run to run.
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string input = dir + "/batch_bench_input.csv", output = dir + "/batch_bench_output.csv";
    calcframe::client::PluginLibrary library;
    calcframe::client::PluginExports plugin;
    std::string error;
    if (!library.Open(CALCFRAME_PLUGIN_PATH, error) || !library.Resolve(plugin, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::printf(
        "calcframe-host batch against the plug-in's calls alone, %zu rows, %u cores, best of %d rounds, "
        "files in %s%s\n",
        rows, cores, rounds, dir.c_str(), OnTmpfs(dir) ? " (tmpfs: a RAM disk, not the disk's floor)" : "");
    std::printf("%-22s %9s %9s %9s %9s %10s %10s %9s\n", "file", "batch 1", "calls 1", "batch N", "calls N", "1: ratio",
                "N: share", "peak MiB");
    const struct {
        const char* name;
        Kind kind;
    } files[] = {{"white E, 2 deg", Kind::WhiteE},
                 {"; and decimal commas", Kind::DecimalCommas},
                 {"a white in every row", Kind::PerRowWhites}};
    for (const auto& file : files) {
        const std::vector<Call> calls = WriteCsv(input, rows, file.kind);
        Best best;
        long long outputSize = 0;
        // All cores as a user runs it: the default thread count (0 here), which leaves the reading and the
        // writing threads processors of their own.
        const auto batch = [&](const std::string& to, unsigned threads) {
            if (to == output) std::remove(output.c_str());  // a fresh output, as the floor writes one
            std::vector<std::string> command = {CALCFRAME_HOST_PATH, "batch", input, "-o", to};
            if (threads > 0) command.insert(command.end(), {"--threads", std::to_string(threads)});
            const Child c = launcher.Run(command);
            if (c.exit != 0) {
                std::fprintf(stderr, "calcframe-host exited %d\n", c.exit);
                std::exit(1);
            }
            if (to == output) outputSize = SizeOf(output);
            best.rss = std::max(best.rss, c.maxRssKiB);
            return c.wall;
        };
        for (int r = 0; r < rounds; ++r) {  // the kinds take turns, so that a slow spell of the machine hits all
            best.calls1 = std::min(best.calls1, CallSeconds(plugin, calls, 1));
            best.batch1 = std::min(best.batch1, batch(output, 1));
            best.callsN = std::min(best.callsN, CallSeconds(plugin, calls, cores));
            best.batchN = std::min(best.batchN, batch(output, 0));
            best.null1 = std::min(best.null1, batch("/dev/null", 1));
            best.nullN = std::min(best.nullN, batch("/dev/null", 0));
            best.files = std::min(best.files, FilesSeconds(input, dir, outputSize));
        }
        std::remove(output.c_str());
        // Held to: batch 1 / calls 1 at most 3; (batch 1 / batch N) / (calls 1 / calls N) at least 0.85.
        const double ratio = best.batch1 / best.calls1;
        const double share = (best.batch1 / best.batchN) / (best.calls1 / best.callsN);
        std::printf("%-22s %8.3fs %8.3fs %8.3fs %8.3fs %9.2fx %10.2f %9.1f\n", file.name, best.batch1, best.calls1,
                    best.batchN, best.callsN, ratio, share, best.rss / 1024.0);
        std::printf("%-22s %8.2fM %8.2fM %8.2fM %8.2fM  rows/s; speed-ups %.2f (batch), %.2f (calls)\n", "",
                    rows / best.batch1 / 1e6, rows / best.calls1 / 1e6, rows / best.batchN / 1e6,
                    rows / best.callsN / 1e6, best.batch1 / best.batchN, best.calls1 / best.callsN);
        // The floor of the batch on all cores: the larger of the copy of its bytes and the calls on all cores.
        const double floor = std::max(best.files, best.callsN);
        std::printf(
            "%-22s all cores against the floor %.3fs (the larger of the copy %.3fs: read, write, "
            "writeback, fsync, rename; and the calls %.3fs): %.2fx (target at most 1.25)\n",
            "", floor, best.files, best.callsN, best.batchN / floor);
        const double nullShare = (best.null1 / best.nullN) / (best.calls1 / best.callsN);
        std::printf(
            "%-22s to /dev/null %.3fs on 1, %.3fs on all: speed-up %.2f against the calls' %.2f, share %.2f "
            "(target at least 0.85)\n",
            "", best.null1, best.nullN, best.null1 / best.nullN, best.calls1 / best.callsN, nullShare);
    }
    // A busy machine (more threads must never be slower than one): the host, and with BENCH_WINE and
    // BENCH_WINDOWS_HOST (./build.sh bench sets them when the Windows build and Wine are there) the
    // Windows host under Wine, its server kept running for the row as a desktop session keeps it.
    WriteCsv(input, rows, Kind::WhiteE, false);
    BusyRow(launcher, {CALCFRAME_HOST_PATH}, "", input, output, rounds, cores);
    const char* wine = std::getenv("BENCH_WINE");
    const char* windowsHost = std::getenv("BENCH_WINDOWS_HOST");
    if (wine != nullptr && windowsHost != nullptr && *wine != '\0' && *windowsHost != '\0') {
        const std::string server = std::string(wine).substr(0, std::string(wine).rfind('/') + 1) + "wineserver";
        launcher.Run({server, "-p"});
        launcher.Run({wine, windowsHost, "info"});  // the prefix and the server up before the first timing
        BusyRow(launcher, {wine, windowsHost}, " under Wine", input, output, rounds, cores);
        launcher.Run({server, "-k"});
    }
    WriteCsv(input, rows, Kind::WhiteE, false);
    PreparedWhiteRow(input, rounds);
    SpectraRows(launcher, plugin, dir, rounds, cores);
    StartRows(launcher);
    // Streaming: four times the rows, the same memory.
    WriteCsv(input, 4 * rows, Kind::WhiteE, false);
    const Child big = launcher.Run({CALCFRAME_HOST_PATH, "batch", input, "-o", output});
    const Child piped =
        launcher.Run({"/bin/sh", "-c", "cat '" + input + "' | '" CALCFRAME_HOST_PATH "' batch - > '" + output + "'"});
    std::printf(
        "%zu rows, all cores: %.3f s, peak %.1f MiB; through standard input and output: %.3f s, peak %.1f MiB\n",
        4 * rows, big.wall, big.maxRssKiB / 1024.0, piped.wall, piped.maxRssKiB / 1024.0);
    std::remove(input.c_str());
    std::remove(output.c_str());
    rmdir(dir.c_str());  // only when it is empty: a folder of the user's own is left
    return 0;
}
