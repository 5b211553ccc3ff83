// Where the fast path may bisect the hue-angle table: the listed whites' ranges, or the range of the
// white's cell of the plane.
#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>

#include "calcframe/calcframe.h"
#include "engine/fast/hue_order.h"
#include "generated/hue_regions.h"
#include "generated/monotone_whites.h"
#include "locus/observer.h"

namespace calcframe {

// The tables were made with the margin the comparisons use (docs/fast-path.md): one margin everywhere.
static_assert(kHueRegionMargin == kHueGuard && kMonotoneWhitesMargin == kHueGuard,
              "the generated ranges were made for another guard margin: run tools/gen/regenerate.py");

// Entries [down, up] of the hue-angle table around 550 nm over which it falls strictly, seen from a white.
struct MonotoneRange {
    int up = kAnchorIndex;
    int down = kAnchorIndex;
    const double* guide = nullptr;  // the table's angles, as guesses to be checked: never as values
    bool clear = false;  // the white is none of the locus points
};

inline bool Known(const MonotoneRange& r) { return r.up != kAnchorIndex || r.down != kAnchorIndex; }

// The range for this white, or none (the table's whole walk) for any other white.
inline MonotoneRange MonotoneRangeFor(const Observer& observer, const YxyTriple& white) {
    const auto* w = std::find_if(std::begin(kMonotoneWhites), std::end(kMonotoneWhites), [&](const MonotoneWhite& m) {
        return m.observer == observer.index && m.x == white.x && m.y == white.y;
    });
    if (w == std::end(kMonotoneWhites)) return {};
    return {w->up, w->down, w->guide, true};
}

// The range for a white in a cell; [550 nm, 550 nm] (none) outside the grid. `clear`: the cell holds
// no locus point. The cell of x is floor(x * 64), exact in every rounding mode.
inline void HueRegionRange(const Observer& observer, const YxyTriple& white, int& up, int& down, bool& clear) {
    up = down = kAnchorIndex;
    clear = false;
    const double fx = std::floor(white.x * 64.0);
    const double fy = std::floor(white.y * 64.0);
    if (!(fx >= kHueRegionFirstColumn && fx < kHueRegionFirstColumn + kHueRegionColumns && fy >= kHueRegionFirstRow &&
          fy < kHueRegionFirstRow + kHueRegionRows)) {
        return;
    }
    const int cell =
        (static_cast<int>(fx) - kHueRegionFirstColumn) * kHueRegionRows + (static_cast<int>(fy) - kHueRegionFirstRow);
    const int stored = observer.hueUp[cell];
    clear = observer.hueClear[cell] != 0;
    up = stored == 255 ? observer.lastIndex : kAnchorIndex + stored;
    down = observer.hueDown[cell];
}

inline MonotoneRange SearchRange(const Observer& observer, const YxyTriple& white) {
    MonotoneRange range = MonotoneRangeFor(observer, white);
    if (!Known(range)) HueRegionRange(observer, white, range.up, range.down, range.clear);
    return range;
}

}  // namespace calcframe
