#!/usr/bin/env python3
"""Writes src/generated/regions.h: the signal-colour regions of data/regions/*.csv (their format:
data/regions/README.md), each edge's numbers the doubles their CSV text reads as.

Usage: tools/gen/gen_regions.py [OUTPUT]   (default: the committed file)
"""
import csv
import pathlib
import sys

import cie_data as cie

FILE = "src/generated/regions.h"
KINDS = {"line": "Line", "locus": "Locus", "purple": "Purple", "planckian": "Planckian", "corner": "Corner"}
SETS = ("ece-r48", "colreg-1972", "faa-25.1397")  # the order `regions` lists them in


def read_set(name):
    """({set, title, source}, [rows]) of data/regions/NAME.csv."""
    path = cie.DATA / "regions" / f"{name}.csv"
    head, body = {}, []
    with open(path, newline="", encoding="utf-8") as f:
        lines = f.read().splitlines()
    for line in lines:
        if line.startswith("#"):
            key, _, value = line[1:].strip().partition(":")
            head[key.strip()] = value.strip()
        else:
            body.append(line)
    assert head.get("set") == name, f"{path}: '# set: {name}' first"
    rows = list(csv.DictReader(body))
    for r in rows:
        assert r["kind"] in KINDS, f"{path}: kind {r['kind']!r}"
        assert r["kind"] == "corner" or r["edge"], f"{path}: an edge needs its name"
    return head, rows


def c_text(text):
    assert text.isascii() and '"' not in text and "\\" not in text, text
    return f'"{text}"'


def number(text):
    return repr(float(text)) if text.strip() else "0.0"


def text():
    out = [cie.banner("gen_regions.py", "data/regions/*.csv"), "#pragma once", "",
           "#include <iterator>", "", '#include "colour/region_data.h"', "", "namespace calcframe::colour {", ""]
    sets = []
    for name in SETS:
        head, rows = read_set(name)
        symbol = "kRegionEdges" + "".join(p.capitalize() for p in name.replace(".", "-").split("-"))
        out.append(f"// {head['title']}")
        out.append(f"inline constexpr RegionEdgeDef {symbol}[] = {{")
        for r in rows:
            corner = bool(r["corner_x"].strip())
            out.append(f"    {{{c_text(r['region'])}, {c_text(r['edge'])}, {number(r['a'])}, {number(r['b'])}, "
                       f"{number(r['c'])}, {number(r['corner_x'])}, {number(r['corner_y'])}, "
                       f"EdgeKind::{KINDS[r['kind']]}, {str(corner).lower()}}},")
        out += ["};", ""]
        sets.append((name, head, symbol))
    out.append("// The sets, in the order they are listed.")
    out.append("inline constexpr RegionSetDef kRegionSets[] = {")
    for name, head, symbol in sets:
        out.append(f"    {{{c_text(name)}, {c_text(head['title'])},")
        out.append(f"     {c_text(head['source'])},")
        out.append(f"     &{symbol}[0], std::size({symbol})}},")
    out += ["};", "", "}  // namespace calcframe::colour", ""]
    return "\n".join(out)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
