#include "client/observer.h"

#include "client/numbers.h"

namespace calcframe::client {

namespace {

// The names colour-science gives the two observers (any case, blanks around them aside).
constexpr const char* kObserverNames[][2] = {{"CIE 1931 2 Degree Standard Observer", "2"},
                                            {"CIE 1964 10 Degree Standard Observer", "10"}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool ParseObserver(std::string_view text, int& degrees) {
    for (const auto& [name, number] : kObserverNames) {
        if (SameIgnoringCase(Trimmed(text), name)) text = number;
    }
    double value = 0.0;  // by the one number rule: "10", " 10", "10.0" and "1e1" are all ten
    if (!ParseNumber(text, value) || !(value == 2.0 || value == 10.0)) return false;
    degrees = value == 2.0 ? 2 : 10;
    return true;
}

}  // namespace calcframe::client
