// The host's system seam on Windows: file identity by volume and file index, temporary files beside
// the target, replacement with MoveFileEx, console control events as the stop signals.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform.h"

namespace calcframe::host::platform {
namespace {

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
    id.file = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

// Read by the console control handler, which Windows runs on a thread of its own.
char g_removeOnStop[MAX_PATH + 1];
volatile LONG g_haveRemoveOnStop = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
    const bool removed = g_haveRemoveOnStop != 0 && ::DeleteFileA(g_removeOnStop) != 0;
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

FileIdentity IdentityOf(std::FILE* stream) {
    return FromHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
}

FileIdentity IdentityOf(const std::string& path) {
    const HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    const FileIdentity id = FromHandle(h);
    ::CloseHandle(h);
    return id;
}

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

long long BytesLeft(std::FILE* stream) {
    const long long at = ::_telli64(::_fileno(stream));
    const long long size = ::_filelengthi64(::_fileno(stream));
    return at >= 0 && size >= 0 ? size - at : -1;
}

long ReadSome(std::FILE* stream, char* buffer, size_t size) {
    const unsigned chunk = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
    return ::_read(::_fileno(stream), buffer, chunk);  // binary mode: a Ctrl-Z byte is data
}

std::string ProgramDirectory() {
    char buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    const std::string path(buffer, n > 0 && n < MAX_PATH ? n : 0);
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ResolvedPath(const std::string& path) { return path; }

std::FILE* CreateTempBeside(const std::string& target, std::string& tempPath, std::string& error) {
    const size_t slash = target.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    tempPath.clear();
    RemoveOnStop("");
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + "." + std::to_string(::GetCurrentProcessId()) + "." +
                                      std::to_string(::GetTickCount() + attempt);
        RemoveOnStop(candidate);  // from the moment the file can exist
        const int fd = ::_open(candidate.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            RemoveOnStop("");
            if (errno == EEXIST) continue;
            error = ErrorText(errno);
            return nullptr;
        }
        std::FILE* stream = ::_fdopen(fd, "wb");
        if (stream == nullptr) {
            error = ErrorText(errno);
            ::_close(fd);
            ::DeleteFileA(candidate.c_str());
            RemoveOnStop("");
            return nullptr;
        }
        tempPath = candidate;
        return stream;
    }
    error = ErrorText(EEXIST);
    return nullptr;
}

bool SyncToDisk(std::FILE* stream) { return ::_commit(::_fileno(stream)) == 0; }

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return true;
    error = "Windows error " + std::to_string(::GetLastError());
    return false;
}

void InstallStopHandlers() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void RemoveOnStop(const std::string& path) {
    ::InterlockedExchange(&g_haveRemoveOnStop, 0);
    if (path.empty() || path.size() > MAX_PATH) return;
    std::memcpy(g_removeOnStop, path.c_str(), path.size() + 1);
    ::InterlockedExchange(&g_haveRemoveOnStop, 1);
}

std::string LibraryVersion(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return "";
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (::GetFileVersionInfoA(path.c_str(), 0, size, block.data()) == 0 ||
        ::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) == 0 || info == nullptr) {
        return "";
    }
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace calcframe::host::platform
