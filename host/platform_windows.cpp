// The host's system seam on Windows: every path through the wide-character API (so names in any
// script work, whatever the ANSI code page), file identity by volume and file index, temporary files
// beside the target, replacement with MoveFileEx, console control events as the stop signals, and the
// system's own words for its errors.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "client/system_text.h"
#include "platform.h"

namespace calcframe::host::platform {
namespace {

using client::SystemMessage;
using client::Utf8;
using client::Wide;

// The type is checked first because only disk files have a volume and an index to compare. An
// invalid handle or a failed query leaves the kind at Missing.
FileIdentity FromHandle(HANDLE h) {
    FileIdentity id;
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return id;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        id.kind = FileKind::Other;  // a console, a pipe, NUL
        return id;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h, &info) == 0) return id;
    id.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    id.device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 give 4294967296 + 2 = 4294967298.
    id.file = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

// A stream over a handle CreateFileW opened; nullptr (and the handle closed) when the CRT refuses it.
std::FILE* StreamOf(HANDLE h, int flags, const char* mode, std::string& error) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        error = std::strerror(errno);
        return nullptr;
    }
    // From here the descriptor owns the handle, so a failure closes the descriptor only; closing
    // the handle as well would close it twice.
    std::FILE* stream = ::_fdopen(fd, mode);
    if (stream == nullptr) {
        error = std::strerror(errno);
        ::_close(fd);
    }
    return stream;
}

// Read by the console control handler, which Windows runs on a thread of its own.
constexpr size_t kRemoveOnStopChars = 32768;  // the longest path Windows has
wchar_t g_removeOnStop[kStopSlots][kRemoveOnStopChars];
// 1 only while the slot's buffer holds a complete, terminated name.
volatile LONG g_haveRemoveOnStop[kStopSlots] = {};

BOOL WINAPI OnConsoleControl(DWORD event) {
    bool removed = false;
    // The delete stands left of ||, so each filled slot is tried even after an earlier success;
    // removed tells whether at least one delete worked.
    for (int i = 0; i < kStopSlots; ++i) {
        removed = (g_haveRemoveOnStop[i] != 0 && ::DeleteFileW(g_removeOnStop[i]) != 0) || removed;
    }
    // The same split decides the exit code below: 130 is 128 + 2 as for SIGINT, 143 is 128 + 15 as
    // for SIGTERM.
    const char* what = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? "\ncalcframe-host: interrupted (Ctrl-C)"
                                                                          : "\ncalcframe-host: terminated";
    DWORD ignored;
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    ::WriteFile(err, what, static_cast<DWORD>(std::strlen(what)), &ignored, nullptr);
    const char* tail = removed ? "; the unfinished output was removed, no output file was written\n" : "; stopped\n";
    ::WriteFile(err, tail, static_cast<DWORD>(std::strlen(tail)), &ignored, nullptr);
    ::ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 143);
    return TRUE;
}

}  // namespace

void KeepFreedMemory() {}  // the cost measured was glibc's: nothing to set here

void PrepareStandardStreams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);  // messages quote names and fields in UTF-8
}

std::FILE* OpenRead(const std::string& path, std::string& error) {
    // Full sharing lets other programs go on writing, renaming or deleting the file while it is
    // read here.
    const HANDLE h =
        ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemMessage(::GetLastError());
        return nullptr;
    }
    return StreamOf(h, _O_RDONLY, "rb", error);
}

std::FILE* OpenWrite(const std::string& path, std::string& error) {
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemMessage(::GetLastError());
        return nullptr;
    }
    return StreamOf(h, _O_WRONLY, "wb", error);
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

FileIdentity IdentityOf(std::FILE* stream) {
    // A descriptor that is not open gives -1, which is INVALID_HANDLE_VALUE, and so ends as
    // Missing.
    return FromHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
}

FileIdentity IdentityOf(const std::string& path) {
    // Access 0 asks for attributes only, so a file another program holds open without sharing can
    // still be identified. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder; without it a
    // folder would look Missing and OutputFile::Open would not refuse it.
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    const FileIdentity id = FromHandle(h);
    ::CloseHandle(h);
    return id;
}

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

long long BytesLeft(std::FILE* stream) {
    const long long at = ::_telli64(::_fileno(stream));
    const long long size = ::_filelengthi64(::_fileno(stream));
    // Either call reports failure as -1, which is passed on in place of a difference. At 200 of
    // 1000 bytes the result is 800.
    return at >= 0 && size >= 0 ? size - at : -1;
}

long ReadSome(std::FILE* stream, char* buffer, size_t size) {
    // _read takes an unsigned count and returns an int, so the request is capped at 1 GiB. A 3 GiB
    // request gets at most that much, and the caller asks again for the rest.
    const unsigned chunk = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
    return ::_read(::_fileno(stream), buffer, chunk);  // binary mode: a Ctrl-Z byte is data
}

void StartWriteback(std::FILE* /*stream*/, long long /*offset*/, long long /*size*/) {}

bool CanStartWriteback() { return false; }

unsigned UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        unsigned count = 0;
        // Each step clears the lowest set bit, so the loop runs once per processor: 1011 becomes
        // 1010, 1000, then 0, which counts 3.
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string ProgramDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".";
        // A result equal to the buffer's size means the path was cut off; a smaller one is the
        // length without the terminator. The buffer grows from 260 to 520 to 1040 characters and
        // so on until the path fits.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);  // a long path: try again with room for it
    }
    const std::string path = Utf8(buffer);
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ResolvedPath(const std::string& path) { return path; }

std::FILE* CreateTempBeside(const std::string& target, int slot, std::string& tempPath, std::string& error) {
    // Windows accepts both separators, so the folder ends at the last of either. With none, the
    // folder is empty and the temporary file goes to the current directory, as the target does.
    const size_t slash = target.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    tempPath.clear();
    RemoveOnStop(slot, "");
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        // For results.csv, process 1234 and a tick count of 5000 the first name is
        // .results.csv.1234.5000. Adding attempt changes the name even when the clock has not
        // moved between two tries.
        const std::string candidate = folder + "." + name + "." + std::to_string(::GetCurrentProcessId()) + "." +
                                      std::to_string(::GetTickCount() + attempt);
        RemoveOnStop(slot, candidate);  // from the moment the file can exist
        // CREATE_NEW fails if the name exists, so a file already there is not opened or
        // overwritten.
        const HANDLE h = ::CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Read at once, because the calls inside RemoveOnStop can change the last error.
            const DWORD why = ::GetLastError();
            RemoveOnStop(slot, "");
            // Only a taken name is worth another try; a cause such as a missing folder would
            // defeat the next name as well.
            if (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS) continue;
            error = SystemMessage(why);
            return nullptr;
        }
        // On failure StreamOf has already closed the handle, so only the file and its slot are
        // left to clean up.
        std::FILE* stream = StreamOf(h, _O_WRONLY, "wb", error);
        if (stream == nullptr) {
            ::DeleteFileW(Wide(candidate).c_str());
            RemoveOnStop(slot, "");
            return nullptr;
        }
        // Set only on success: on each failing path the caller gets an empty tempPath and has
        // nothing to delete.
        tempPath = candidate;
        return stream;
    }
    error = SystemMessage(ERROR_FILE_EXISTS);
    return nullptr;
}

// _commit covers only what has left the stream's own buffer, so fflush must come first, as in
// OutputFile::Finish.
bool SyncToDisk(std::FILE* stream) { return ::_commit(::_fileno(stream)) == 0; }

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on the disk. Copying is
    // not allowed here, so a move to another volume fails; the temporary file lies in the target's
    // folder to avoid that. OutputFile::Finish has closed the stream by this point.
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    error = SystemMessage(::GetLastError());
    return false;
}

void InstallStopHandlers() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void RemoveOnStop(int slot, const std::string& path) {
    // This check lets an OutputFile that got no slot pass -1 without effect.
    if (slot < 0 || slot >= kStopSlots) return;
    ::InterlockedExchange(&g_haveRemoveOnStop[slot], 0);
    // The flag is already 0 here and goes back to 1 only after the copy, so the handler's thread
    // does not pick up a half-written name.
    const std::wstring wide = Wide(path);
    // The terminator needs an element too, so the longest name kept has 32767 characters. An empty
    // or longer one leaves the slot empty.
    if (wide.empty() || wide.size() >= kRemoveOnStopChars) return;
    std::wmemcpy(g_removeOnStop[slot], wide.c_str(), wide.size() + 1);
    ::InterlockedExchange(&g_haveRemoveOnStop[slot], 1);
}

std::string LibraryVersion(const std::string& path) {
    const std::wstring file = Wide(path);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return "";
    std::string block(size, '\0');
    // Will point into block, not to memory of its own, so it is valid only as long as block lives.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (::GetFileVersionInfoW(file.c_str(), 0, size, block.data()) == 0 ||
        ::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) == 0 || info == nullptr) {
        return "";
    }
    // Each 32-bit field packs two 16-bit numbers: MS 0x00010002 and LS 0x00030004 give "1.2.3".
    // The fourth number is left out.
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

std::string ErrorText(int error) {
    // The C runtime's errno keeps the Windows error it came from: the system's words say more.
    if (error == EACCES && _doserrno != 0) return SystemMessage(static_cast<unsigned long>(_doserrno));
    // Also serves numbers that no system call produced, such as the EISDIR that OutputFile::Open
    // passes for a folder.
    return std::strerror(error);
}

}  // namespace calcframe::host::platform
