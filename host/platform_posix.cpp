/*
 * Gives the host its files, processor count, error texts and stop handling through POSIX calls,
 * with extras for Linux and glibc. CreateTempBeside makes a file next to its target and registers
 * it through RemoveOnStop; once the caller has written and synced it, MoveIntoPlace renames it
 * over the target. The signal handler shares only the fixed name buffers and their flags with this
 * path, and deletes the files they name before it ends the process.
 */
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform.h"

namespace calcframe::host::platform {
namespace {

// Device and inode number together identify a file, so two hard links, or a symbolic link and its
// target read through stat, compare as the same file.
FileIdentity FromStat(const struct stat& s) {
    FileIdentity id;
    id.kind = S_ISREG(s.st_mode) ? FileKind::Regular : S_ISDIR(s.st_mode) ? FileKind::Directory : FileKind::Other;
    id.device = static_cast<unsigned long long>(s.st_dev);
    id.file = static_cast<unsigned long long>(s.st_ino);
    return id;
}

// Read by the signal handler: fixed buffers, each written before the flag that says it is valid.
char g_removeOnStop[kStopSlots][PATH_MAX + 1];
volatile sig_atomic_t g_haveRemoveOnStop[kStopSlots] = {};

void Say(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Keeps to calls that may run inside a signal handler and ends with _exit, which runs no
// destructors and flushes no stdio buffers. OutputFile::Discard does not run here, so the slots
// are the only record of what to delete. For SIGINT the status is 128 + 2 = 130.
extern "C" void OnStopSignal(int signal) {
    bool removed = false;
    // unlink stands left of ||, so a success in slot 0 does not keep the later slots from being
    // deleted too.
    for (int i = 0; i < kStopSlots; ++i)
        removed = (g_haveRemoveOnStop[i] != 0 && ::unlink(g_removeOnStop[i]) == 0) || removed;
    // A reader that went away (head, less) is how pipelines end: silent, as other pipeline tools are.
    if (signal != SIGPIPE) {
        Say(signal == SIGINT   ? "\ncalcframe-host: interrupted (SIGINT)"
            : signal == SIGHUP ? "\ncalcframe-host: hung up (SIGHUP: the terminal closed)"
                               : "\ncalcframe-host: terminated (SIGTERM)");
        Say(removed ? "; the unfinished output was removed, no output file was written\n" : "; stopped\n");
    }
    ::_exit(128 + signal);
}

}  // namespace

void PrepareStandardStreams() {}

void KeepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest: larger buffers are still mapped apart
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

std::FILE* OpenRead(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) error = ErrorText(errno);
    return f;
}

std::FILE* OpenWrite(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) error = ErrorText(errno);
    return f;
}

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

FileIdentity IdentityOf(std::FILE* stream) {
    struct stat s;
    return ::fstat(::fileno(stream), &s) == 0 ? FromStat(s) : FileIdentity{};
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat s;
    return ::stat(path.c_str(), &s) == 0 ? FromStat(s) : FileIdentity{};
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

long long BytesLeft(std::FILE* stream) {
    struct stat s;
    // lseek fails on a pipe, which gives -1. For a file of 1000 bytes read up to 200 the result is
    // 800.
    const off_t at = ::lseek(::fileno(stream), 0, SEEK_CUR);
    return ::fstat(::fileno(stream), &s) == 0 && at >= 0 ? static_cast<long long>(s.st_size - at) : -1;
}

long ReadSome(std::FILE* stream, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(::fileno(stream), buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. If the link
    // cannot be read, "." has no slash and is returned as it is.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(".");
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

unsigned UsableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // hardware_concurrency may return 0 for "unknown"; callers still get at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::FILE* CreateTempBeside(const std::string& target, int slot, std::string& tempPath, std::string& error) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    // The temporary name is removed by a stop signal from the moment the file can exist.
    tempPath.clear();
    RemoveOnStop(slot, "");
    // mkstemp replaces the six X's inside pattern, so afterwards pattern is the real name: for
    // out/a.csv something like out/.a.csv.k3Tz9Q.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = ErrorText(errno);
        return nullptr;
    }
    tempPath = pattern;
    RemoveOnStop(slot, tempPath);
    struct stat s;
    mode_t mode;
    if (::stat(target.c_str(), &s) == 0) {
        // Only read here and applied after fchown, because a change of owner can clear the
        // set-user-ID and set-group-ID bits.
        mode = s.st_mode & 07777;
        // The replaced file's owner and group, where this process may give them (root, or the group's
        // member); otherwise the new file is the user's, as any new file.
        const int ignored = ::fchown(fd, s.st_uid, s.st_gid);
        (void)ignored;
    } else {
        // The umask can only be read by setting it, so it is put back at once. With a mask of 022
        // a new file gets 0666 & ~022 = 0644 in place of mkstemp's 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        // Read before close and unlink can change errno.
        error = ErrorText(errno);
        ::close(fd);
        ::unlink(tempPath.c_str());
        RemoveOnStop(slot, "");
    }
    return stream;
}

// fsync covers only what has left the stream's own buffer; OutputFile::Finish calls fflush first.
bool SyncToDisk(std::FILE* stream) { return ::fsync(::fileno(stream)) == 0; }

void StartWriteback(std::FILE* stream, long long offset, long long size) {
#if defined(__linux__)
    (void)::sync_file_range(::fileno(stream), offset, size, SYNC_FILE_RANGE_WRITE);
#else
    (void)stream, (void)offset, (void)size;
#endif
}

bool CanStartWriteback() {
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    // rename replaces an existing target in one step, but only within one file system, which is
    // why the temporary file is made in the target's folder.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = ErrorText(errno);
    return false;
}

void InstallStopHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The mask must hold all four signals before the first sigaction call, which copies the
    // action.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&action.sa_mask, signal);  // one handler at a time
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(signal, &action, nullptr);
}

void RemoveOnStop(int slot, const std::string& path) {
    if (slot < 0 || slot >= kStopSlots) return;
    // Cleared first, so that a signal during the copy finds the slot empty and not a half-written
    // name.
    g_haveRemoveOnStop[slot] = 0;
    if (path.empty() || path.size() > PATH_MAX) return;
    std::memcpy(g_removeOnStop[slot], path.c_str(), path.size() + 1);
    g_haveRemoveOnStop[slot] = 1;
}

std::string LibraryVersion(const std::string& path) {
    // libcalcframe.so.1 links to libcalcframe.so.1.0.0: the version is the real file's suffix.
    const std::string real = ResolvedPath(path);
    // The last ".so." counts, and + 4 skips it. If the path cannot be resolved, ResolvedPath
    // returns it as given and the suffix comes from that name.
    const size_t so = real.rfind(".so.");
    return so == std::string::npos ? "" : real.substr(so + 4);
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace calcframe::host::platform
