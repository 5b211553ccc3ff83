// Windows speaks UTF-16 and numbers its errors: the conversions and the system's own words for an
// error, so that paths outside the ANSI code page work and messages read as Windows' own.
#pragma once

#if defined(_WIN32)

#include <string>
#include <string_view>

namespace calcframe::client {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The system's text for a Windows error code, and what to do where that is clear: "The process cannot
// access the file because it is being used by another process (error 32): close it in the program that
// has it open, and run again".
std::string SystemMessage(unsigned long code);

}  // namespace calcframe::client

#endif
