#!/usr/bin/env python3
"""Writes src/generated/hue_regions.h: for each 1/64-by-1/64 cell of the white-point plane (x from -0.25 to
1.0, y from -0.5 to 0.906), the entries [down, up] around 550 nm over which the hue-angle table, seen
from any white in the cell, falls strictly in every rounding mode, so that the fast path bisects there.

A cell gets the whole table when, from every point of it, the locus closed by the purple line turns
clockwise at every step by more than the guard margin (2^-33 rad) and winds once around the white. Otherwise its range
grows from 550 nm while each step turns clockwise by that margin and each direction lies clockwise of
the 360-nm direction within half a turn, so that no angle wraps past entry 0.

Both tests are signs of cross products linear in the white, so their largest value over a cell is at a
corner; a corner's cross product computed in doubles is within 2^-50 (|p| + |q|) of the exact one (p, q
its two products). A test passes when that bound stays below -margin D_a D_b (1 + 1e-6), D the largest
corner distance to each point. Then no such line meets the cell, so the winding number is the same all
over it; it is read at one corner from the sum of the turns. Why a certified range lets the fast path
bisect, in every rounding mode: docs/fast-path.md. tests/hue_regions_test.cpp re-runs all of this in C++.

Usage: tools/gen/gen_hue_regions.py [OUTPUT]   (default: the committed file)
"""
import math
import pathlib
import sys

import cie_data as cie

FILE = "src/generated/hue_regions.h"
X0, Y0 = -16, -32         # the grid's first corner, in 1/64
NX, NY = 80, 90
MARGIN = cie.MARGIN       # radians: the smallest turn certified
ERROR = 2.0 ** -50        # a corner's cross product in doubles, relative to |p| + |q|: 2^-52 and some
ANCHOR = cie.ANCHOR
WHOLE = ANCHOR + 255      # stored as 255: the whole table


class Corner:
    """What one corner needs: the distance to each point, and the filtered bound of each cross product."""

    def __init__(self, locus, x, y):
        self.d = [(px - x, py - y) for px, py in locus]
        self.dist = [math.hypot(a, b) for a, b in self.d]
        n = len(locus)
        self.step = [self.bound(i, (i + 1) % n) for i in range(n)]   # L_i -> L_i+1
        self.side = [self.bound(0, i) for i in range(n)]             # L_0 -> L_i

    def bound(self, i, j):
        (ax, ay), (bx, by) = self.d[i], self.d[j]
        p, q = ax * by, ay * bx
        return (p - q) + ERROR * (abs(p) + abs(q))


def clockwise(four, kind, i, j):
    """Certified at all four corners: the cross product of directions i and j below -margin."""
    d_i = max(c.dist[i] for c in four)
    d_j = max(c.dist[j] for c in four)
    limit = -MARGIN * d_i * d_j * (1 + 1e-6)
    return all(getattr(c, kind)[i if kind == "step" else j] < limit for c in four)


def winding(locus, x, y):
    total = 0.0
    n = len(locus)
    for i in range(n):
        ax, ay = locus[i][0] - x, locus[i][1] - y
        bx, by = locus[(i + 1) % n][0] - x, locus[(i + 1) % n][1] - y
        total += math.atan2(ax * by - ay * bx, ax * bx + ay * by)
    return round(-total / (2 * math.pi))


def cell_range(locus, four, x, y, last):
    n = len(locus)
    steps = [locus[i] == locus[(i + 1) % n] or clockwise(four, "step", i, (i + 1) % n) for i in range(n)]
    if all(steps) and winding(locus, x, y) == 1:
        return WHOLE, 0  # and no locus point lies in the cell: its steps would not turn there
    side = lambda i: clockwise(four, "side", 0, i)  # direction i clockwise of the 360-nm one, under half a turn
    if not side(ANCHOR):
        return ANCHOR, ANCHOR
    up = ANCHOR
    while up < last and steps[up] and side(up + 1):
        up += 1
    down = ANCHOR
    while down > 1 and steps[down - 1] and side(down - 1):
        down -= 1
    if down == 1 and steps[0]:
        down = 0  # entry 0 is the 360-nm direction itself: entry 1 lies clockwise of it
    return up, down


def ranges(locus, last):
    corners = {(cx, cy): Corner(locus, (X0 + cx) / 64.0, (Y0 + cy) / 64.0)
               for cx in range(NX + 1) for cy in range(NY + 1)}
    out = []
    for cx in range(NX):
        for cy in range(NY):
            four = [corners[cx + a, cy + b] for a in (0, 1) for b in (0, 1)]
            out.append(cell_range(locus, four, (X0 + cx) / 64.0, (Y0 + cy) / 64.0, last))
    return out


def text():
    tables = cie.loci()
    body = []
    for o in cie.observers():
        cells = ranges(tables[o.id], o.last)
        whole = sum(1 for up, down in cells if up == WHOLE)
        some = sum(1 for up, down in cells if up != down) - whole
        body.append(f"// {o.title}: {whole} cells bisect the whole "
                    f"table, {some} a part of it. Cell (cx, cy) is entry cx * {NY} + cy.")
        # A white equal to a locus point has that point's cell, floor(64 x) and floor(64 y) being exact.
        holding = {(math.floor(64 * x) - X0, math.floor(64 * y) - Y0) for x, y in tables[o.id]}
        clear = [int(up == WHOLE or (cx, cy) not in holding)
                 for cx in range(NX) for cy in range(NY) for up, _ in [cells[cx * NY + cy]]]
        for name, values in (("Up", [up - ANCHOR for up, _ in cells]), ("Down", [down for _, down in cells]),
                             ("Clear", clear)):
            body.append(f"inline constexpr std::uint8_t kHue{name}{o.symbol}[kHueRegionCells] = {{")
            for k in range(0, len(values), 24):
                body.append("    " + " ".join(f"{v}," for v in values[k:k + 24]))
            body.append("};")
        body.append("")
    return HEADER + "\n".join(body) + FOOTER


HEADER = f"""{cie.banner("gen_hue_regions.py", "data/cie*_cmf_1nm.csv")}
#pragma once

#include <cstdint>

#include "locus/locus_point.h"

namespace calcframe {{

static_assert(kAnchorIndex == {ANCHOR}, "the entry the cells were made for");
constexpr double kHueRegionMargin = {MARGIN.hex()};  // radians: the turns' least size

// Cells of 1/64 by 1/64: {NX} columns from x = {X0}/64, {NY} rows from y = {Y0}/64. Per cell: up - 550 nm's
// entry, and down, of the entries over which the table falls strictly (up 255: the whole table); and
// whether no locus point can be a white of the cell.
constexpr int kHueRegionFirstColumn = {X0}, kHueRegionColumns = {NX};
constexpr int kHueRegionFirstRow = {Y0}, kHueRegionRows = {NY};
constexpr int kHueRegionCells = kHueRegionColumns * kHueRegionRows;

"""

FOOTER = """
}  // namespace calcframe
"""

if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
