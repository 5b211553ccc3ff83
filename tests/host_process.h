// calcframe-host run as its users run it: a real process on real files in a scratch folder that is
// removed when the test ends.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_text.h"

namespace calcframe_test {

struct HostRun {
    int exit;  // the exit status, or 128 + the signal that ended the process
    std::string out, err;
};

inline int ExitOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Under a sanitizer a process's memory and speed are the sanitizer's: bounds on them are not checked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder of its own for each test; everything in it goes when the test ends.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/calcframe_host_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }
    // The names in the folder, sorted: what a run left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// Runs calcframe-host with `args` (shell words) in `dir` (default: a scratch folder of its own), feeding
// `stdinText`. Redirections in `args` come last, so they win over the captured standard streams.
inline HostRun Host(const std::string& args, const std::string& stdinText = "", const std::string& dir = "") {
    const ScratchDir io;
    Spit(io / "stdin", stdinText);
    const std::string command = "cd '" + (dir.empty() ? io.Path() : dir) + "' && '" CALCFRAME_HOST_PATH "' <'" +
                                io / "stdin" + "' >'" + io / "stdout" + "' 2>'" + io / "stderr" + "' " + args;
    const int status = std::system(command.c_str());
    return {ExitOf(status), Slurp(io / "stdout"), Slurp(io / "stderr")};
}

// A command line the host must refuse, and what its message must say.
struct Refusal {
    const char* args;
    const char* message;
};

// Runs each refusal in `dir` (after `prefix`): exit 2, the message on standard error.
inline void ExpectRefused(const std::vector<Refusal>& refusals, const std::string& dir,
                          const std::string& prefix = "") {
    for (const Refusal& r : refusals) {
        const HostRun run = Host(prefix + r.args, "", dir);
        EXPECT_EQ(run.exit, 2) << r.args;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << r.args << ": " << run.err;
    }
}

// Runs calcframe-host with `args` in `dir`, standard input, output and error as given (-1: /dev/null).
inline pid_t StartHost(const std::vector<std::string>& args, const std::string& dir, int in, int out, int err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(in >= 0 ? in : null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        for (int fd = 3; fd < 256; ++fd) ::close(fd);  // the test's own pipe ends must not stay open here
        if (::chdir(dir.c_str()) != 0) ::_exit(120);
        std::vector<char*> argv = {const_cast<char*>(CALCFRAME_HOST_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(CALCFRAME_HOST_PATH, argv.data());
        ::_exit(121);
    }
    return pid;
}

// Waits for the process; its exit as ExitOf gives it, and its peak memory in KiB.
inline int WaitHost(pid_t pid, long* maxRssKiB = nullptr) {
    int status = 0;
    struct rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    if (maxRssKiB != nullptr) *maxRssKiB = usage.ru_maxrss;
    return ExitOf(status);
}

}  // namespace calcframe_test
