#!/usr/bin/env python3
"""Writes src/generated/locus_tables.h: the built-in spectral loci, from the CIE 1-nm colour-matching
functions in data/ (cie_data.loci), each double in shortest round-trip form so that it reads back to
the same bits.

Usage: tools/gen/gen_locus.py [OUTPUT]   (default: the committed file)
"""
import pathlib
import sys

import cie_data as cie

FILE = "src/generated/locus_tables.h"


def text():
    lines = [
        cie.banner("gen_locus.py", "data/observers.csv and the colour-matching functions it names"),
        "#pragma once",
        "",
        "#include <iterator>",
        "",
        '#include "locus/locus_point.h"',
        "",
        "namespace calcframe {",
        "",
        f"static_assert(kLocusSize == {cie.COUNT} && kFirstWavelength == {cie.FIRST_NM}, \"the tables' extent\");",
    ]
    tables = cie.loci()
    for o in cie.observers():
        name = f"kLocus{o.symbol}"
        lines += ["", f"// {o.title}: chromaticity (x, y) of 360 + i nm, from the CIE 1-nm tabulation.",
                  f"inline constexpr LocusPoint {name}[] = {{"]
        for i, (x, y) in enumerate(tables[o.id]):
            note = ", stored end value" if o.stored_end and i > o.last else ""
            lines.append(f"    {{{x!r}, {y!r}}},  // {cie.FIRST_NM + i} nm{note}")
        lines += ["};", f"static_assert(std::size({name}) == kLocusSize);"]
    lines += ["", "}  // namespace calcframe", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
