// Where the fast path may bisect the hue-angle table: the listed whites' ranges, or the range of the
// white's cell of the plane.
#pragma once

#include <cstdint>

#include "engine/hue_regions.h"
#include "engine/monotone_whites.h"

namespace calcframe {

inline MonotoneRange SearchRange(std::int32_t observer, const YxyTriple& white) {
    MonotoneRange range = MonotoneRangeFor(observer, white);
    if (!Known(range)) HueRegionRange(observer, white, range.up, range.down, range.clear);
    return range;
}

}  // namespace calcframe
