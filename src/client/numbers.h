// Numbers as the host prints and reads them, and input text as messages quote it.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace calcframe::client {

// The shortest text that reads back to the same double, exactly as std::to_chars writes it, with a
// decimal comma when asked, written at `out`; returns its end. It is at most 24 characters, but
// kShortestRoom bytes at `out` must be writable: it copies digits in fixed-size blocks. Several times
// faster than to_chars (client/shortest.cpp): a batch row writes three.
constexpr size_t kShortestRoom = 48;
char* WriteShortest(char* out, double v, bool decimalComma = false);

inline void AppendShortest(std::string& out, double v, bool decimalComma = false) {
    char text[kShortestRoom];
    out.append(text, WriteShortest(text, v, decimalComma));
}

// Shortest text that reads back to the same double; with a decimal comma when asked.
inline std::string Shortest(double v, bool decimalComma = false) {
    char text[kShortestRoom];
    return {text, WriteShortest(text, v, decimalComma)};
}

// std::to_chars(out, out + room, v, format, precision) for chars_format::fixed or general; where the
// C++ library has no floating-point to_chars (the browser build's), the C library's printf, which the
// standard says writes the same text. Returns the end (`out` when there is no room).
char* PrecisionChars(char* out, size_t room, double v, std::chars_format format, int precision);

// Rounded for reading: nine decimals, as the worked examples are printed.
inline std::string Rounded(double v) {
    char text[400];  // "%.9f" of the largest double: 309 digits, the point and nine decimals
    const int n = std::snprintf(text, sizeof text, "%.9f", v);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// `digits` decimals (fixed notation), for labels: "0.312727".
inline std::string FixedDigits(double v, int digits) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", digits, v);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// A count with its digits in groups of three: "5 000", "1 000 000" (`separator` between the groups).
inline std::string Grouped(unsigned long long n, std::string_view separator = " ") {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out.push_back(digits[i]);
    }
    return out;
}

// Leading and trailing blanks (spaces and tabs) removed: every field and argument is read this way.
inline std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether `a` and `b` are the same text with ASCII letters in either case: names, header fields and
// options are matched so (bytes beyond ASCII match only themselves).
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The fields of one line of a comma-separated data file (regions, bins), each Trimmed; no quoting.
inline std::vector<std::string_view> CommaFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != ',') continue;
        fields.push_back(Trimmed(line.substr(start, i - start)));
        start = i + 1;
    }
    return fields;
}

inline constexpr std::size_t kLongestNumber = 64;  // a number's characters, at most

// The whole of `text`, blanks around it aside, as a finite double; false for anything else, "nan",
// "inf" and numbers beyond the double range (1e400, 1e-400) included. With `decimalComma` the mark may
// be ',' or '.'. Exactly what std::from_chars reads, by fast_float (client/parse_number.cpp), and
// the same on every platform.
bool ParseNumber(std::string_view text, double& value, bool decimalComma = false);

// A field that is a number and nothing else up to `delimiter` or `end`, read where it lies: the field's
// end, or nullptr for any other field (blanks, a '+', a decimal comma, text), to be read by ParseNumber,
// which reads what this one reads the same.
const char* ParseNumberField(const char* begin, const char* end, char delimiter, double& value);

// At most a short prefix of `text`, control bytes shown as \xNN: safe to print on a terminal.
inline std::string Printable(std::string_view text, size_t limit = 32) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            constexpr const char* kHex = "0123456789ABCDEF";
            out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

// Input text as a message quotes it.
inline std::string Excerpt(std::string_view text, size_t limit = 32) { return "\"" + Printable(text, limit) + "\""; }

}  // namespace calcframe::client
