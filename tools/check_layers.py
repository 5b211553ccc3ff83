#!/usr/bin/env python3
"""Checks the include rule of ARCHITECTURE.md: each folder includes only the project headers of the
folders listed for it, and the engine's reference and fast paths never include each other. Exit 1,
naming each offending line, when a file breaks it.

Usage: tools/check_layers.py
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# A folder (relative to the root) and the include prefixes its files may use, besides their own folder.
ALLOWED = {
    "include/calcframe": [],
    "src/locus": ["calcframe/", "generated/observers.h"],
    "src/generated": ["locus/", "engine/fast/monotone_white.h", "colour/white_points.h", "colour/spectral_data.h",
                      "colour/region_data.h"],
    "src/engine": ["calcframe/", "locus/", "engine/forward_steps.h", "engine/inverse_steps.h", "engine/numeric.h",
                   "engine/dispatch.h", "engine/masked_exceptions.h", "engine/prepared_white.h"],
    "src/engine/reference": ["calcframe/", "locus/", "engine/forward_steps.h", "engine/inverse_steps.h",
                             "engine/numeric.h"],
    "src/engine/fast": ["calcframe/", "locus/", "generated/hue_regions.h", "generated/monotone_whites.h",
                        "engine/forward_steps.h", "engine/inverse_steps.h", "engine/numeric.h"],
    "src/plugin": ["calcframe/", "engine/dispatch.h", "engine/masked_exceptions.h", "locus/observers.h"],
    "src/client": ["calcframe/", "locus/"],
    "src/colour": ["calcframe/", "locus/", "client/", "generated/white_points.h", "generated/spectral_tables.h",
                   "generated/regions.h"],
    "src/diagram": ["calcframe/", "locus/", "client/", "colour/"],
    "src/batch": ["calcframe/", "client/", "colour/", "diagram/"],
    "host": ["calcframe/", "client/", "colour/", "diagram/", "batch/"],
    "python/src": ["calcframe/", "client/", "colour/", "diagram/"],
    "web/src": ["calcframe/", "client/", "colour/", "diagram/", "batch/"],
    # The fuzzers drive the batch through its library, the engine's two paths and its prepared white side by side.
    "fuzz": ["calcframe/", "client/", "colour/", "batch/", "engine/fast/", "engine/reference/", "engine/dispatch.h",
             "engine/prepared_white.h", "locus/observers.h"],
}
# Single files with one more header each: the dispatch is the one file that knows both engine paths;
# the prepared white takes the reference's table.
DISPATCH = {"src/engine/dispatch.cpp": ["engine/fast/", "engine/reference/"],
            "src/engine/prepared_white.h": ["engine/reference/hue_angles.h"],
            "src/engine/prepared_white.cpp": ["engine/reference/"],
            # A linked plug-in's table names the engine's one entry beside the exports.
            "src/client/linked_plugin.h": ["engine/prepared_white.h"]}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def own_prefix(folder):
    """The include prefix of a folder's own files: "engine/fast/" for src/engine/fast."""
    return folder[len("src/"):] + "/" if folder.startswith("src/") else ""


def main():
    problems = []
    for folder, allowed in ALLOWED.items():
        for path in sorted((ROOT / folder).glob("*")):
            if path.suffix not in (".h", ".cpp", ".c", ".in"):
                continue
            rel = str(path.relative_to(ROOT))
            extra = DISPATCH.get(rel, [])
            for number, line in enumerate(path.read_text().splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                own = own_prefix(folder)
                if "/" not in name or (own and name.startswith(own) and "/" not in name[len(own):]):
                    continue  # a file of the folder itself
                if not any(name == a or (a.endswith("/") and name.startswith(a)) for a in allowed + extra):
                    problems.append(f"{rel}:{number}: includes {name}, outside what {folder}/ may include")
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print(f"{len(ALLOWED)} folders include only what ARCHITECTURE.md allows")


if __name__ == "__main__":
    main()
