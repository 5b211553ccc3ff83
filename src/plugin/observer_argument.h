// The one reading of the exports' observer argument.
#pragma once

#include <cstdint>

#include "locus/observers.h"

namespace calcframe {

// Only the low 16 bits of an observer argument count, read as a signed number; a code no observer
// has selects the first (the 2 degree observer).
constexpr const Observer& ObserverFromArgument(std::int32_t argument) {
    const auto code = static_cast<std::int16_t>(static_cast<std::uint16_t>(argument & 0xFFFF));
    // A loop, not std::find_if, which is not constexpr before C++20.
    for (const Observer& o : kObservers) {
        // cppcheck-suppress useStlAlgorithm
        if (o.abiCode == code) return o;
    }
    return kDefaultObserver;
}

}  // namespace calcframe
