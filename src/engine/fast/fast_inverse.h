// The inverse calculation without the hue-angle table: the same doubles as CheckedPointFromDominant,
// from the two or three table entries it reads (why: docs/fast-path.md, section 7).
#pragma once

#include "calcframe/calcframe.h"
#include "engine/fast/hue_order.h"
#include "engine/fast/search_range.h"

namespace calcframe {

// Entry i of the clamped table: the running minimum (above 550 nm) or maximum (below) of the entries
// before clamping, found by comparisons; only the winner's arc tangent is computed.
double ClampedAngle(HueOrder& order, const MonotoneRange& range, int i);

// CheckedPointFromDominant's result, with the entries it needs computed one by one.
int FastCheckedPointFromDominant(const DominantResult& record, double* output, const Observer& observer);

}  // namespace calcframe
