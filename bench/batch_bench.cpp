// calcframe-host batch against its floor, in one run: the batch (a process of its own, file in, file
// out) at one thread and at all cores, and the plain plug-in calls on the same rows read from memory at
// one thread and at as many threads, in alternating rounds, best of each. It prints the two ratios the
// batch is held to: its time per row over the calls' on one thread, and its speed-up over the calls'
// speed-up on all cores, and the floor the files themselves set. Three files: random samples with
// white E, a ';' file with decimal commas, and a file whose every row names its white. Then the peak
// memory of a file four times as long, from a file and through a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/conditions.h"
#include "client/plugin_loader.h"
#include "colour/white_text.h"

namespace {

struct Child {
    double wall, cpu;  // seconds
    long maxRssKiB;
    int exit;
};

// Runs the host as its own process (spawned, so that its peak memory is its own) and measures it.
Child Spawn(const std::vector<std::string>& args) {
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

// Where the bench's files go: tmpfs when it has room for them, so that the batch is timed and not the
// disk (on a disk the fsync before the output is renamed into place adds its own tens of ms).
std::string FilesDirectory(const std::string& given, size_t rows) {
    if (!given.empty()) return given;
    struct statvfs fs = {};
    const double needed = 4.0 * static_cast<double>(rows) * 300;  // the long file in and out, with room
    if (statvfs("/dev/shm", &fs) == 0 && static_cast<double>(fs.f_bavail) * fs.f_frsize > needed &&
        access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return "/tmp";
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

// The floor the files set: one thread reading the input and writing a file of the output's size beside
// the output, committed as the host commits it (fsync, then renamed over the output). The batch on any
// number of cores cannot be faster than its writing: one file is written by one thread at a time (the
// kernel holds the file's lock for every write), so batch 1 / floor bounds its speed-up.
double FilesSeconds(const std::string& input, const std::string& output) {
    struct stat written = {};
    if (stat(output.c_str(), &written) != 0) return 0;
    const std::string temporary = output + ".floor";
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> block(size_t{128} << 10);
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    long long left = written.st_size;
    for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;) {  // the input's bytes, as the output's
        for (int twice = 0; twice < 2 && left > 0; ++twice) {  // the output is about twice the input
            const ssize_t put = write(out, block.data(), static_cast<size_t>(std::min<long long>(n, left)));
            if (put <= 0) break;
            left -= put;
        }
    }
    while (left > 0) {
        const ssize_t put = write(out, block.data(), static_cast<size_t>(std::min<long long>(block.size(), left)));
        if (put <= 0) break;
        left -= put;
    }
    fsync(out);
    close(out);
    close(in);
    std::rename(temporary.c_str(), output.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Best {
    double batch1 = 1e30, batchN = 1e30, calls1 = 1e30, callsN = 1e30, files = 1e30;
    long rss = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Launcher launcher;  // first: forked while the bench is small
    const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::string dir = FilesDirectory(argc > 2 ? argv[2] : "", rows);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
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
        "files in %s\n",
        rows, cores, rounds, dir.c_str());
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
        for (int r = 0; r < rounds; ++r) {  // the kinds take turns, so that a slow spell of the machine hits all
            best.calls1 = std::min(best.calls1, CallSeconds(plugin, calls, 1));
            const Child one = launcher.Run({CALCFRAME_HOST_PATH, "batch", input, "-o", output, "--threads", "1"});
            best.callsN = std::min(best.callsN, CallSeconds(plugin, calls, cores));
            const Child all =
                launcher.Run({CALCFRAME_HOST_PATH, "batch", input, "-o", output, "--threads", std::to_string(cores)});
            if (one.exit != 0 || all.exit != 0) {
                std::fprintf(stderr, "calcframe-host exited %d / %d\n", one.exit, all.exit);
                return 1;
            }
            best.files = std::min(best.files, FilesSeconds(input, output));
            best.batch1 = std::min(best.batch1, one.wall);
            best.batchN = std::min(best.batchN, all.wall);
            best.rss = std::max({best.rss, one.maxRssKiB, all.maxRssKiB});
        }
        // Held to: batch 1 / calls 1 at most 3; (batch 1 / batch N) / (calls 1 / calls N) at least 0.85.
        const double ratio = best.batch1 / best.calls1;
        const double share = (best.batch1 / best.batchN) / (best.calls1 / best.callsN);
        std::printf("%-22s %8.3fs %8.3fs %8.3fs %8.3fs %9.2fx %10.2f %9.1f\n", file.name, best.batch1, best.calls1,
                    best.batchN, best.callsN, ratio, share, best.rss / 1024.0);
        std::printf("%-22s %8.2fM %8.2fM %8.2fM %8.2fM  rows/s; speed-ups %.2f (batch), %.2f (calls)\n", "",
                    rows / best.batch1 / 1e6, rows / best.calls1 / 1e6, rows / best.batchN / 1e6,
                    rows / best.callsN / 1e6, best.batch1 / best.batchN, best.calls1 / best.callsN);
        std::printf(
            "%-22s files alone %.3fs (read, write, fsync, rename): the batch's speed-up is at most %.2f, "
            "its share at most %.2f\n",
            "", best.files, best.batch1 / best.files,
            std::min(1.0, (best.batch1 / best.files) / (best.calls1 / best.callsN)));
    }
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
    return 0;
}
