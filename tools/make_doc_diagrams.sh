#!/usr/bin/env bash
# Writes the diagrams docs/host.md shows, with the built host: ./tools/make_doc_diagrams.sh [HOST]
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/release/bin/calcframe-host}
out=docs/diagrams
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$host" absolute 0.45 0.41 --white D65 --svg "$out/dominant.svg" >/dev/null
"$host" absolute 0.30 0.20 --svg "$out/complementary.svg" >/dev/null
"$host" absolute 3 3 --svg "$out/outside-the-frame.svg" >/dev/null 2>&1 || true
/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
rng = np.random.default_rng(7)
with open(f"{sys.argv[1]}/few.csv", "w") as f:
    f.write("x,y\n")
    for x, y in rng.uniform(0.0, 0.8, size=(2000, 2)):
        f.write(f"{x:.4f},{y:.4f}\n")
with open(f"{sys.argv[1]}/many.csv", "w") as f:
    f.write("x,y\n")
    many = np.concatenate([rng.normal([0.45, 0.41], 0.012, size=(150000, 2)),
                           rng.normal([0.25, 0.55], 0.03, size=(40000, 2)), rng.uniform(0, 0.8, size=(10000, 2))])
    f.write("\n".join(f"{x:.4f},{y:.4f}" for x, y in many) + "\n")
PY
"$host" batch "$work/few.csv" -o /dev/null --svg "$out/batch.svg" 2>/dev/null || true
"$host" batch "$work/many.csv" -o /dev/null --svg "$out/batch-density.svg" 2>/dev/null || true
ls -l "$out"
