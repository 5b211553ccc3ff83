#!/usr/bin/env python3
"""Writes src/generated/monotone_whites.h: for the whites the plug-in is mostly called with (its own
equal-energy white, and each illuminant of data/white_points.csv as the host passes it, X, Y, Z), the
entries either side of 550 nm over which the hue-angle table, seen from that white, falls strictly
from entry to entry, by more than the guard margin. Over such a range the table's clamps change
nothing and the fast path searches it by bisection.

The angles are computed as the engine computes them (atan2 x 57.29577951308232, +360, -360). A range
ends before the first step that falls by no more than the margin (2^-33 rad, in degrees), or at a
direction within the margin of the 360-nm one, where the table's branch could change. Why that is
enough in every rounding mode and C runtime: docs/fast-path.md. tests/monotone_whites_test.cpp
recomputes every range in C++ in all four rounding modes.

Usage: tools/gen/gen_monotone_whites.py [OUTPUT]   (default: the committed file)
"""
import math
import pathlib
import sys

import cie_data as cie

FILE = "src/generated/monotone_whites.h"
STEP = cie.MARGIN * cie.DEGREES_PER_RADIAN  # degrees


def raw_angles(locus, white):
    xw, yw = white
    angles = []
    for i, (x, y) in enumerate(locus):
        a = math.atan2(y - yw, x - xw) * cie.DEGREES_PER_RADIAN
        if a < 0.0:
            a += 360.0
        if i > 0 and a > angles[0]:
            a -= 360.0
        angles.append(a)
    return angles


def ranges(angles, last):
    first = angles[0]
    clear = lambda i: first - 360.0 + STEP < angles[i] < first - STEP  # on the branch, away from its ends
    up = cie.ANCHOR
    while up < last and angles[up] - angles[up + 1] > STEP and clear(up + 1):
        up += 1
    down = cie.ANCHOR
    while down > 0 and angles[down - 1] - angles[down] > STEP and (down - 1 == 0 or clear(down - 1)):
        down -= 1
    return up, down


def whites():
    rows = [("E", o.degrees, (1.0 / 3.0, 1.0 / 3.0)) for o in cie.observers()]
    for name, degrees, xyz in cie.white_points():
        if name != "E":  # E has the plug-in's own white's chromaticity
            rows.append((name, degrees, cie.chromaticity(*xyz)))
    return rows


def text():
    tables = cie.loci()
    out = [cie.banner("gen_monotone_whites.py", "data/*.csv"), "#pragma once", "",
           '#include "engine/fast/monotone_white.h"', '#include "locus/locus_point.h"', "",
           "namespace calcframe {", "",
           f"static_assert(kAnchorIndex == {cie.ANCHOR}, \"the entry the ranges were made for\");",
           f"constexpr double kMonotoneWhitesMargin = {cie.MARGIN.hex()};  // radians: the steps' least fall", "",
           "// The equal-energy white's table in round-to-nearest, computed by the tool's libm: where a search",
           "// should look first. A runtime library or rounding mode may give other last bits."]
    for o in cie.observers():
        out.append(f"inline constexpr double kGuideE{o.symbol}[kLocusSize] = {{")
        out += [f"    {a!r}," for a in raw_angles(tables[o.id], (1.0 / 3.0, 1.0 / 3.0))]
        out.append("};")
        out.append("")
    out.append("// White (x, y) exactly as DominantFromColorData computes it from (X, Y, Z) in round-to-nearest.")
    out.append("inline constexpr MonotoneWhite kMonotoneWhites[] = {")
    for name, degrees, white in whites():
        o = cie.by_degrees(degrees)
        up, down = ranges(raw_angles(tables[o.id], white), o.last)
        guide = f"&kGuideE{o.symbol}[0]" if name == "E" else "nullptr"
        out.append(f"    {{{o.index}, {white[0]!r}, {white[1]!r}, {up}, {down}, {guide}}},"
                   f"  // {name}, {o.id}: {cie.FIRST_NM + down} to {cie.FIRST_NM + up} nm")
    out += ["};", "", "}  // namespace calcframe", ""]
    return "\n".join(out)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
