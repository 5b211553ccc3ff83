// Numbers in: fast_float, exact like std::from_chars and a few times faster, reads the number in place
// with the decimal comma as its mark (no copy of the field). Its one difference from std::from_chars,
// made good here: a number too small for a double (1e-400) reads as 0 instead of out of range.
#include <fast_float/fast_float.h>

#include <cmath>

#include "client/numbers.h"

namespace calcframe::client {

bool ParseNumber(std::string_view text, double& value, bool decimalComma) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.size() > 64) return false;
    const char mark = decimalComma && text.find(',') != std::string_view::npos ? ',' : '.';
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [used, ec] = fast_float::from_chars_advanced(
        text.data(), end, v, fast_float::parse_options(fast_float::chars_format::general, mark));
    if (ec != std::errc() || used != end || !std::isfinite(v)) return false;
    if (v == 0.0) {  // zero from a nonzero digit is an underflow
        for (const char c : text) {
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return false;
        }
    }
    value = v;
    return true;
}

}  // namespace calcframe::client
