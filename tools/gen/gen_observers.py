#!/usr/bin/env python3
"""Writes src/generated/observers.h: one Observer record per row of data/observers.csv, pointing at the
observer's locus (gen_locus.py) and its fast-path cells (gen_hue_regions.py).

Usage: tools/gen/gen_observers.py [OUTPUT]   (default: the committed file)
"""
import pathlib
import string
import sys

import cie_data as cie

FILE = "src/generated/observers.h"


def c_string(text):
    """An ASCII C string literal of UTF-8 text: other bytes as \\x escapes, the literal split after one
    where a hex digit follows (so that the escape ends there)."""
    out, escaped = "", False
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if byte >= 0x80:
            out += f"\\x{byte:02X}"
            escaped = True
            continue
        assert char.isprintable() and char not in '"\\', text
        out += ('" "' if escaped and char in string.hexdigits else "") + char
        escaped = False
    return f'"{out}"'


def text():
    observers = cie.observers()
    out = [cie.banner("gen_observers.py", "data/observers.csv"), "#pragma once", "",
           '#include "generated/hue_regions.h"', '#include "generated/locus_tables.h"',
           '#include "locus/observer.h"', "", "namespace calcframe {", "",
           "// In data/observers.csv's order; the first is the exports' observer for any code no row names.",
           "inline constexpr Observer kObservers[] = {"]
    for o in observers:
        out += [f"    {{{o.index}, {c_string(o.id)}, {o.degrees}, {o.abi_code}, {c_string(o.short_name)}, "
                f"{c_string(o.label)},",
                f"     {c_string(o.colour_science_name)}, kLocus{o.symbol}, {o.last}, {float(o.last_nm)!r},",
                f"     &kHueUp{o.symbol}[0], &kHueDown{o.symbol}[0], &kHueClear{o.symbol}[0]}},"]
    out += ["};", f"inline constexpr int kObserverCount = {len(observers)};", "",
            "}  // namespace calcframe", ""]
    return "\n".join(out)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
