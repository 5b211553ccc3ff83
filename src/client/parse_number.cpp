// Numbers in: fast_float, exact like std::from_chars and a few times faster, reads the number in place
// with the decimal comma as its mark (no copy of the field). Its one difference from std::from_chars,
// made good here: a number too small for a double (1e-400) reads as 0 instead of out of range.
#include <fast_float/fast_float.h>

#include <cmath>
#include <cstddef>

#include "client/numbers.h"

namespace calcframe::client {

namespace {

constexpr fast_float::parse_options Options(char mark) {
    return fast_float::parse_options(fast_float::chars_format::general, mark);
}

// Zero read from a nonzero digit: an underflow (1e-400), refused as std::from_chars refuses it.
bool Underflowed(std::string_view text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

}  // namespace

bool ParseNumber(std::string_view text, double& value, bool decimalComma) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.size() > kLongestNumber) return false;
    const char mark = decimalComma && text.find(',') != std::string_view::npos ? ',' : '.';
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [used, ec] = fast_float::from_chars_advanced(text.data(), end, v, Options(mark));
    if (ec != std::errc() || used != end || !std::isfinite(v) || (v == 0.0 && Underflowed(text))) return false;
    value = v;
    return true;
}

const char* ParseNumberField(const char* begin, const char* end, char delimiter, double& value) {
    double v = 0.0;
    const auto [used, ec] = fast_float::from_chars_advanced(begin, end, v, Options('.'));
    if (ec != std::errc() || (used != end && *used != delimiter) ||
        static_cast<std::size_t>(used - begin) > kLongestNumber || !std::isfinite(v) ||
        (v == 0.0 && Underflowed(std::string_view(begin, static_cast<std::size_t>(used - begin))))) {
        return nullptr;
    }
    value = v;
    return used;
}

}  // namespace calcframe::client
