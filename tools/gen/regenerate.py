#!/usr/bin/env python3
"""Writes every generated file of src/generated/ from data/, or with --check regenerates them all into a
temporary folder and compares bytes: exit 1, naming each file that differs, when any does.

Usage: tools/gen/regenerate.py [--check]
"""
import pathlib
import sys
import tempfile

import cie_data as cie
import gen_hue_regions
import gen_locus
import gen_monotone_whites
import gen_observers
import gen_regions
import gen_spectra
import gen_white_points

GENERATORS = (gen_observers, gen_locus, gen_white_points, gen_monotone_whites, gen_hue_regions, gen_spectra, gen_regions)


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] not in ([], ["--check"]):
        sys.exit(__doc__.strip())
    stale = []
    with tempfile.TemporaryDirectory() as folder:
        for generator in GENERATORS:
            committed = cie.ROOT / generator.FILE
            fresh = pathlib.Path(folder) / committed.name
            fresh.write_text(generator.text())
            if not check:
                committed.write_bytes(fresh.read_bytes())
            elif not committed.exists() or committed.read_bytes() != fresh.read_bytes():
                stale.append((generator.FILE, generator.__name__))
    listed = sorted(str(p.relative_to(cie.ROOT)) for p in (cie.ROOT / "src/generated").iterdir())
    unknown = sorted(set(listed) - {g.FILE for g in GENERATORS})
    for f, tool in stale:
        print(f"{f} is not what tools/gen/{tool}.py writes: run tools/gen/regenerate.py")
    for f in unknown:
        print(f"{f} has no generator in tools/gen/regenerate.py")
    if stale or unknown:
        sys.exit(1)
    print(f"{len(GENERATORS)} generated files " + ("are current" if check else "written"))


if __name__ == "__main__":
    main()
