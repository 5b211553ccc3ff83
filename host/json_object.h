// A flat JSON object written field by field; numbers in shortest round-trip form.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "client/numbers.h"

namespace calcframe::host {

// `text` as valid UTF-8: each byte that starts no well-formed sequence (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF) becomes U+FFFD; `replaced` says whether any did.
inline std::string ValidUtf8(std::string_view text, bool& replaced) {
    std::string out;
    replaced = false;
    for (size_t i = 0; i < text.size();) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char c = b(i);
        size_t n = c < 0x80                   ? 1
                   : (c >= 0xC2 && c <= 0xDF) ? 2
                   : (c >= 0xE0 && c <= 0xEF) ? 3
                   : (c >= 0xF0 && c <= 0xF4) ? 4
                                              : 0;
        bool ok = n > 0 && i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k) ok = (b(i + k) & 0xC0) == 0x80;
        if (ok && n == 3) ok = !(c == 0xE0 && b(i + 1) < 0xA0) && !(c == 0xED && b(i + 1) >= 0xA0);
        if (ok && n == 4) ok = !(c == 0xF0 && b(i + 1) < 0x90) && !(c == 0xF4 && b(i + 1) >= 0x90);
        if (!ok) {
            out += "\xEF\xBF\xBD";
            replaced = true;
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

class JsonObject {
public:
    JsonObject& Number(std::string_view key, double v) {
        return Raw(key, std::isfinite(v) ? client::Shortest(v) : std::string("null"));
    }
    JsonObject& Integer(std::string_view key, long long v) { return Raw(key, std::to_string(v)); }
    // A string: valid UTF-8 (see ValidUtf8; Replaced() tells), quotes, backslashes and control
    // characters escaped.
    JsonObject& Text(std::string_view key, std::string_view v) {
        bool replaced = false;
        std::string quoted = "\"";
        for (const char c : ValidUtf8(v, replaced)) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                quoted.push_back('\\');
                quoted.push_back(c);
            } else if (u < 0x20 || u == 0x7F) {
                static const char* const kHex = "0123456789abcdef";
                quoted += "\\u00";
                quoted.push_back(kHex[u >> 4]);
                quoted.push_back(kHex[u & 15]);
            } else {
                quoted.push_back(c);
            }
        }
        replaced_ = replaced_ || replaced;
        return Raw(key, quoted + "\"");
    }
    [[nodiscard]] bool Replaced() const { return replaced_; }
    JsonObject& Object(std::string_view key, const JsonObject& v) { return Raw(key, v.Str()); }
    JsonObject& Raw(std::string_view key, const std::string& json) {
        body_ += body_.empty() ? "" : ", ";
        body_ += "\"" + std::string(key) + "\": " + json;
        return *this;
    }
    std::string Str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
    bool replaced_ = false;
};

}  // namespace calcframe::host
