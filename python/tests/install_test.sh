#!/usr/bin/env bash
# The package installs the Python way, offline: a wheel built from the sources goes into a fresh venv
# in a temporary folder, where it imports and computes from / with nothing else on the path.
set -euo pipefail
python=${1:?usage: install_test.sh PYTHON}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Everything setuptools writes goes under $work, so that the source tree stays as it is.
printf '[build]\nbuild_base = %s/build\n[egg_info]\negg_base = %s\n' "$work" "$work" >"$work/setup.cfg"
DIST_EXTRA_CONFIG="$work/setup.cfg" "$python" -m build --no-isolation --wheel --outdir "$work/dist" \
  "$source_dir" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
wheel=$(ls "$work"/dist/calcframe-*.whl)
echo "built $(basename "$wheel")"

"$python" -m venv --system-site-packages "$work/venv"
# --ignore-installed: a calcframe of the same version on the system path must not satisfy it.
"$work/venv/bin/python" -m pip install --no-index --no-deps --ignore-installed --disable-pip-version-check -q \
  "$wheel"
cd /
env -u PYTHONPATH "$work/venv/bin/python" - <<'PY'
import calcframe, numpy as np
assert calcframe.__file__.startswith(__import__("sys").prefix), calcframe.__file__
r = calcframe.dominant_wavelength_from_XYZ(np.array([[20.0, 15.0, 10.0]]), white=(0.3127, 0.329))
assert r.status[0] == 1 and 500 < r.wavelength[0] < 700, r
print("calcframe", calcframe.__version__, "from", calcframe.__file__, "->", float(r.wavelength[0]), "nm")
PY
shown=$("$work/venv/bin/python" -m pip show calcframe)
grep -E '^(Name|Version|License):' <<<"$shown"
grep -qx 'License: MIT' <<<"$shown" || { echo "the wheel names no MIT licence"; exit 1; }
# Every test of python/tests against the installed package, from /, with nothing else on the path:
# the plug-in and host they compare with are the build's (CALCFRAME_PLUGIN, CALCFRAME_HOST).
env -u PYTHONPATH "$work/venv/bin/python" -c 'import calcframe, sys; assert calcframe.__file__.startswith(sys.prefix)'
env -u PYTHONPATH "$work/venv/bin/python" -m pytest -q -p no:cacheprovider --rootdir "$work" "$source_dir/tests"
