// The observers, as generated from data/observers.csv.
#pragma once

#include "generated/observers.h"
#include "locus/observer.h"

namespace calcframe {

inline constexpr const Observer& kDefaultObserver = kObservers[0];

}  // namespace calcframe
