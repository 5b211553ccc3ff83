// The few things the host needs from the operating system, one implementation per system.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace calcframe::host::platform {

// The characters that separate folders in a path.
#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\:";
#else
constexpr const char* kPathSeparators = "/";
#endif

enum class FileKind { Missing, Regular, Directory, Other };  // Other: a terminal, pipe or device

// What a path or an open file is, and which file it is however its path is spelled.
struct FileIdentity {
    FileKind kind = FileKind::Missing;
    unsigned long long device = 0, file = 0;
    bool SameFileAs(const FileIdentity& o) const {
        return kind != FileKind::Missing && o.kind != FileKind::Missing && device == o.device && file == o.file;
    }
};
// Standard input and output carry bytes as they are (on Windows: binary mode, so no CRLF is added and a
// Ctrl-Z byte is data), and a console shows the UTF-8 messages as text.
void PrepareStandardStreams();
// Memory freed during a run stays with the process for reuse until it exits (glibc: no buffer mapped
// on its own below 32 MiB, no trimming): returning each chunk's pages at the end of a batch cost
// 10-20 ms of a 1 M-row run of 75 ms, the other threads' TLBs flushed for every buffer.
void KeepFreedMemory();

// A file opened for reading or writing bytes, by a UTF-8 path; nullptr with the system's reason.
std::FILE* OpenRead(const std::string& path, std::string& error);
std::FILE* OpenWrite(const std::string& path, std::string& error);
bool RemoveFile(const std::string& path);

FileIdentity IdentityOf(std::FILE* stream);
FileIdentity IdentityOf(const std::string& path);  // follows links

bool IsTerminal(std::FILE* stream);

// Up to `size` bytes from the stream's file, as many as are there now (a pipe's reader gets rows as they
// come): the count, 0 at the end, -1 with errno on an error. The stream's own buffer is never used.
long ReadSome(std::FILE* stream, char* buffer, size_t size);

// The bytes of a regular file from its file's position to its end, or -1.
long long BytesLeft(std::FILE* stream);

// The folder this program runs from.
std::string ProgramDirectory();

// The processors this process may run on (its affinity mask: taskset, cgroups' cpusets, a job object),
// at least 1; the machine's count where the system does not say.
unsigned UsableProcessors();

// The file a path names once links are followed, so that replacing it keeps the link; `path` if missing.
std::string ResolvedPath(const std::string& path);

// A new empty file in `target`'s folder, with the mode `target` has (or a new file would get).
std::FILE* CreateTempBeside(const std::string& target, int slot, std::string& tempPath, std::string& error);

// Flushes the system's buffers of `stream` to the disk.
bool SyncToDisk(std::FILE* stream);

// Asks the system to start writing the file's bytes [offset, offset + size) to the disk now, without
// waiting (Linux: sync_file_range), so that the final SyncToDisk finds little left; advice only: it
// does nothing for a pipe or on other systems, and a fault still shows at SyncToDisk.
void StartWriteback(std::FILE* stream, long long offset, long long size);
// Whether StartWriteback does anything here.
bool CanStartWriteback();

// Puts `from` in the place of `to` in one step.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error);

// SIGINT, SIGTERM, SIGHUP (and SIGPIPE where they exist) stop the program at once: every file named
// by RemoveOnStop is removed, one line says why, and the exit status is 128 + the signal's number.
void InstallStopHandlers();
constexpr int kStopSlots = 4;  // the temporary files of one run: the results and three diagrams
void RemoveOnStop(int slot, const std::string& path);  // slot 0 to kStopSlots - 1; "" for none

// The version a library file carries (its file name's or its version resource's), or "".
std::string LibraryVersion(const std::string& path);

// The system's text for an error number.
std::string ErrorText(int error);

}  // namespace calcframe::host::platform
