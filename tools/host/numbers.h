// Numbers as the host prints and reads them.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace calcframe_host {

// Shortest text that reads back to the same double.
inline std::string Shortest(double v) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

// Rounded for reading: nine decimals, as the worked examples are printed.
inline std::string Rounded(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", v);
    return text;
}

// The whole of `text`, surrounding blanks aside, as a finite or infinite double; false if it is not a number.
inline bool ParseNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace calcframe_host
