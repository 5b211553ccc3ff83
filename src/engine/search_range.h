// Where the fast path may bisect the hue-angle table: the listed whites' ranges, or the whole table
// for a white in a certified cell of the plane.
#pragma once

#include <cstdint>

#include "engine/hue_regions.h"
#include "engine/monotone_whites.h"

namespace calcframe {

inline MonotoneRange SearchRange(std::int32_t observer, const YxyTriple& white) {
    MonotoneRange range = MonotoneRangeFor(observer, white);
    if (!range.Known() && InHueRegion(observer, white)) range = {LastLocusIndex(observer), 0};
    return range;
}

}  // namespace calcframe
