/*
 * Resolves a text or a field size to an entry of kObservers, trying ids and names before numbers,
 * and words the list of choices for messages; the pointers lead into that table, so callers do not
 * own them.
 */
#include "colour/observer.h"

#include <algorithm>
#include <iterator>

#include "client/numbers.h"

namespace calcframe::colour {

namespace {

using client::SameIgnoringCase;

}  // namespace

const Observer* ObserverOfDegrees(double degrees) {
    // The comparison is exact: 10.0 finds the 10 degree observer, 10.5 finds nothing and gives
    // nullptr.
    const auto* o = std::find_if(std::begin(kObservers), std::end(kObservers),
                                 [&](const Observer& e) { return degrees == e.degrees; });
    return o == std::end(kObservers) ? nullptr : o;
}

const Observer* FindObserver(std::string_view text) {
    const std::string_view name = client::Trimmed(text);
    const auto* named = std::find_if(std::begin(kObservers), std::end(kObservers), [&](const Observer& o) {
        return SameIgnoringCase(name, o.id) || SameIgnoringCase(name, o.colourScienceName);
    });
    if (named != std::end(kObservers)) return named;
    double value = 0.0;  // by the one number rule: "10", " 10", "10.0" and "1e1" are all ten
    return client::ParseNumber(text, value) ? ObserverOfDegrees(value) : nullptr;
}

std::string ObserverNumbers(const char* between, const char* last) {
    std::string numbers;
    for (int i = 0; i < kObserverCount; ++i) {
        // The test for i == 0 comes first, so a single entry gets no separator. For 2 and 10, the
        // second turn has i + 1 == 2 and puts last before the 10.
        numbers += (i == 0 ? "" : i + 1 == kObserverCount ? last : between) + std::to_string(kObservers[i].degrees);
    }
    return numbers;
}

std::string UnknownObserver(std::string_view text) {
    return "the observer is " + ObserverNumbers() + ", not " + std::string(text);
}

}  // namespace calcframe::colour
