// The forward calculation without the hue-angle table: the reference path's doubles for every input it
// decides, from a handful of arc tangents instead of 342; it says when it cannot vouch for an input.
// Why its answers are the reference's: docs/fast-path.md.
#pragma once

#include "calcframe/calcframe.h"
#include "engine/fast/hue_order.h"
#include "engine/fast/search_range.h"

namespace calcframe {

constexpr int kFastUndecided = -2;  // the fast path cannot vouch for this input: take the table path

// Returns FindDominant's status with its result, or kFastUndecided. The white must be finite and not on
// a locus point (CheckedFindDominant's own tests, done before); over `range` the table falls strictly.
int FastFindDominant(const Observer& observer, const YxyTriple& sample, const YxyTriple& white,
                     const MonotoneRange& range, DominantResult& result, double guard = kHueGuard);

// The reference's input tests, then FastFindDominant: the reference's status and result, or
// kFastUndecided (result then unspecified).
int FastCheckedFindDominant(const YxyTriple& sample, const YxyTriple& white, DominantResult& result,
                            const Observer& observer);

}  // namespace calcframe
