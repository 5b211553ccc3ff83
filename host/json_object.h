// A flat JSON object written field by field; numbers in shortest round-trip form.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "client/numbers.h"

namespace calcframe::host {

class JsonObject {
public:
    JsonObject& Number(std::string_view key, double v) {
        return Raw(key, std::isfinite(v) ? client::Shortest(v) : std::string("null"));
    }
    JsonObject& Integer(std::string_view key, long long v) { return Raw(key, std::to_string(v)); }
    JsonObject& Text(std::string_view key, std::string_view v) {
        std::string quoted = "\"";
        for (char c : v) {
            if (c == '"' || c == '\\') quoted.push_back('\\');
            if (static_cast<unsigned char>(c) < 0x20) continue;
            quoted.push_back(c);
        }
        return Raw(key, quoted + "\"");
    }
    JsonObject& Object(std::string_view key, const JsonObject& v) { return Raw(key, v.Str()); }
    JsonObject& Raw(std::string_view key, const std::string& json) {
        body_ += body_.empty() ? "" : ", ";
        body_ += "\"" + std::string(key) + "\": " + json;
        return *this;
    }
    std::string Str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

}  // namespace calcframe::host
