#!/usr/bin/env python3
"""Writes src/generated/spectral_tables.h: what the spectra calculation sums with (docs/spectra.md) --
the colour-matching functions of every observer at 1 nm over 360-830 nm, the tabulated illuminants
at 5 nm and the daylight basis functions S0, S1, S2 at 5 nm, each value the double its CSV text reads as.

Usage: tools/gen/gen_spectra.py [OUTPUT]   (default: the committed file)
"""
import csv
import pathlib
import sys

import cie_data as cie

FILE = "src/generated/spectral_tables.h"
CMF_FIRST, CMF_LAST = 360, 830
TABULATED = ("C", "D50", "D55", "D65", "D75") + tuple(f"FL{i}" for i in range(1, 13))


def rows(name):
    with open(cie.DATA / name, newline="") as f:
        return list(csv.DictReader(f))


def cmf(file):
    values = [(int(r["wavelength_nm"]), r["xbar"], r["ybar"], r["zbar"]) for r in rows(file)]
    assert [v[0] for v in values] == list(range(CMF_FIRST, CMF_LAST + 1)), file
    return [tuple(float(t) for t in v[1:]) for v in values]


def text():
    out = [cie.banner("gen_spectra.py", "data/cie19*_cmf_1nm.csv, data/illuminants_5nm.csv, "
                      "data/daylight_basis_5nm.csv"), "#pragma once", "",
           '#include <iterator>', "", '#include "colour/spectral_data.h"', '#include "generated/observers.h"', "", "namespace calcframe::colour {", "",
           f"static_assert(kSpectrumFirstNm == {CMF_FIRST} && kSpectrumLastNm == {CMF_LAST});", ""]
    for o in cie.observers():
        out.append(f"// {o.title}: xbar, ybar, zbar at 1 nm from {CMF_FIRST} nm (data/{o.cmf_file}).")
        out.append(f"inline constexpr CmfSample kCmf{o.symbol}[kSpectrumSamples] = {{")
        out += [f"    {{{x!r}, {y!r}, {z!r}}}," for x, y, z in cmf(o.cmf_file)]
        out += ["};", ""]
    out.append("// Each observer's colour-matching functions, by its index in kObservers (data/observers.csv).")
    out.append("inline constexpr const CmfSample* kObserverCmfs[] = {"
               + ", ".join(f"&kCmf{o.symbol}[0]" for o in cie.observers()) + "};")
    out.append("static_assert(std::size(kObserverCmfs) == kObserverCount);")
    out.append("")
    table = rows("illuminants_5nm.csv")
    for name in TABULATED:
        present = [(int(r["wavelength_nm"]), float(r[name])) for r in table if r[name].strip() != ""]
        first = present[0][0]
        assert [p[0] for p in present] == list(range(first, present[-1][0] + 1, 5)), name
        out.append(f"// Illuminant {name}, relative spectral power at 5 nm from {first} nm (data/illuminants_5nm.csv).")
        out.append(f"inline constexpr double kIlluminant{name}[] = {{")
        values = [repr(v) for _, v in present]
        out += ["    " + ", ".join(values[i:i + 8]) + "," for i in range(0, len(values), 8)]
        out += ["};", ""]
    out.append("// The tabulated illuminants: name, first wavelength (nm), 5-nm values.")
    out.append("inline constexpr TabulatedIlluminant kTabulatedIlluminants[] = {")
    for name in TABULATED:
        first = next(int(r["wavelength_nm"]) for r in table if r[name].strip() != "")
        out.append(f'    {{"{name}", {first}, kIlluminant{name}, sizeof kIlluminant{name} / sizeof(double)}},')
    out += ["};", ""]
    basis = rows("daylight_basis_5nm.csv")
    first = int(basis[0]["wavelength_nm"])
    assert [int(r["wavelength_nm"]) for r in basis] == list(range(first, CMF_LAST + 1, 5))
    out.append(f"// Daylight basis functions S0, S1, S2 at 5 nm from {first} nm (data/daylight_basis_5nm.csv).")
    out.append(f"inline constexpr int kDaylightBasisFirstNm = {first};")
    out.append("inline constexpr DaylightBasis kDaylightBasis[] = {")
    out += [f"    {{{float(r['S0'])!r}, {float(r['S1'])!r}, {float(r['S2'])!r}}}," for r in basis]
    out += ["};", "", "}  // namespace calcframe::colour", ""]
    return "\n".join(out)


if __name__ == "__main__":
    pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else cie.ROOT / FILE).write_text(text())
