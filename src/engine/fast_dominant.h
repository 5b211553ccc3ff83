// The forward calculation without the hue-angle table: the same doubles as CheckedFindDominant for
// every input, from a handful of arc tangents instead of 342.
#pragma once

#include <cstdint>

#include "calcframe/calcframe.h"
#include "engine/hue_order.h"
#include "engine/search_range.h"

namespace calcframe {

constexpr int kFastUndecided = -2;  // the fast path cannot vouch for this input: take the table path

// Returns FindDominant's status with its result, or kFastUndecided. The white must be finite and not on
// a locus point (CheckedFindDominant's own tests, done before); over `range` the table falls strictly.
int FastFindDominant(const SpectralLocus& locus, const YxyTriple& sample, const YxyTriple& white,
                     std::int32_t observer, const MonotoneRange& range, DominantResult& result,
                     double guard = kHueGuard);

// CheckedFindDominant with the fast path first, the table path where it is undecided (then
// *handedOver, when given, is set).
int FastCheckedFindDominant(const YxyTriple& sample, const YxyTriple& white, DominantResult& result,
                            std::int32_t observer, bool* handedOver = nullptr);

}  // namespace calcframe
