#!/usr/bin/env python3
"""Writes src/generated/white_points.h: the illuminants' white points (X, Y, Z) of data/white_points.csv
for both observers, the names every front end accepts.

Usage: tools/gen/gen_white_points.py [OUTPUT]   (default: the committed file)
"""
import pathlib
import sys

import cie_data as cie

FILE = "src/generated/white_points.h"


def text():
    out = [cie.banner("gen_white_points.py", "data/white_points.csv"), "#pragma once", "",
           '#include "colour/white_points.h"', "", "namespace calcframe::colour {", "",
           "// Illuminant, observer (its index in kObservers), (X, Y, Z) with Y = 100.",
           "inline constexpr WhitePoint kWhitePoints[] = {"]
    for name, degrees, (X, Y, Z) in cie.white_points():
        o = cie.by_degrees(degrees)
        out.append(f'    {{"{name}", {o.index}, {{{X!r}, {Y!r}, {Z!r}}}}},  // {o.id}')
    out += ["};", "", "}  // namespace calcframe::colour", ""]
    return "\n".join(out)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
