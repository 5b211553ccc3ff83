/*
 * Converts between UTF-8 and UTF-16 and puts Windows error codes into words; on other platforms it
 * compiles to nothing. SystemMessage fetches UTF-16 text from the system and passes it through
 * Utf8.
 */
#include "client/system_text.h"

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace calcframe::client {

std::wstring Wide(std::string_view utf8) {
    // MultiByteToWideChar fails on a length of 0, so empty text returns early. Below, the first
    // call only measures and the second fills; as the length is given explicitly, n counts no
    // terminating null.
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string SystemMessage(unsigned long code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, so it has to be released with LocalFree.
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? Utf8(std::wstring_view(text, n)) : "Windows error";
    if (text != nullptr) ::LocalFree(text);
    // System messages usually end in a full stop and a line break; without them the error number
    // can follow on the same line, as in "denied.\r\n" becoming "denied (error 5)".
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    message += " (error " + std::to_string(code) + ")";
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        message += ": the file is open in another program (a spreadsheet?); close it there and run again";
    } else if (code == ERROR_ACCESS_DENIED) {
        message +=
            ": the file may be open in another program (a spreadsheet?) or read-only; close it there, or "
            "check its properties, and run again";
    }
    return message;
}

}  // namespace calcframe::client

#endif
