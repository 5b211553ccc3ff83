#!/usr/bin/env bash
# Sets up a Debian machine for calcframe and runs one of its jobs.
#   ./build.sh example   build, then run calcframe-host on a worked example
#   ./build.sh test      every check CI runs: tests (Linux, Windows DLL under Wine, ASan+UBSan, TSan),
#                        the fuzzers side by side for FUZZ_SECONDS (default 60), clang-tidy, cppcheck, clang-format
#   ./build.sh test quick  the edit-test loop: the release build and its tests, a small differential sample
#   ./build.sh windows   the Windows x64 DLL alone: cross-built, inspected, its tests run under Wine
#   ./build.sh python    build the Python package and install it for Debian's python3 (import calcframe)
#   ./build.sh web       the web page build/web/calcframe.html (emscripten), tested in chromium and firefox-esr
#   ./build.sh bench     build the benchmarks and print their table
set -euo pipefail
cd "$(dirname "$0")"

job=${1:-example}

packages=(cmake make g++ pkg-config googletest libgtest-dev libcli11-dev libfmt-dev libfast-float-dev nlohmann-json3-dev zlib1g-dev librsvg2-dev
  libcairo2-dev)
windows_packages=(g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev)
hardening_packages=(clang libclang-rt-14-dev clang-tidy cppcheck clang-format)
bench_packages=(libbenchmark-dev)
web_packages=(emscripten chromium firefox-esr)  # and Node.js with npm: the machine's, else Debian's
python_packages=(python3-dev pybind11-dev python3-numpy python3-pytest python3-pandas python3-dask
  python3-distributed python3-xarray python3-setuptools python3-wheel python3-build python3-pip python3-venv
  python3-cairosvg python3-mypy)

install_packages() {
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

legs_passed=0
leg() {
  echo
  echo "==== $1 (at ${SECONDS}s)"
}

build_and_test() {  # preset
  leg "$1: build and ctest"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
  legs_passed=$((legs_passed + 1))
}

# The Windows DLL, cross-built and its tests run under Wine; skipped, loudly, where the toolchain is missing.
windows_leg() {
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    if [ "${CI:-}" = true ]; then
      echo "windows leg: x86_64-w64-mingw32-g++-posix is missing on CI" >&2
      return 1
    fi
    echo "SKIPPED: windows leg (x86_64-w64-mingw32-g++-posix not found; apt-get install ${windows_packages[*]})"
    return 0
  fi
  leg "windows: build and ctest under Wine"
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  # The tests' Wine prefix made, and its first start finished, before any test starts in it: a test
  # started while Wine was still making it once exited at once, with no output.
  local wine
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  if [ -x "$wine" ]; then
    WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= "$wine" wineboot --init
    WINEPREFIX="$PWD/build/windows/wineprefix" "$(dirname "$wine")/wineserver" -w
  fi
  ctest --preset windows
  legs_passed=$((legs_passed + 1))
}

fuzz_leg() {
  local targets=(absolute invert get_item batch fast_path)
  leg "fuzz: ${#targets[@]} targets side by side for ${FUZZ_SECONDS:-60} s under ASan + UBSan"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  local pids=() target
  for target in "${targets[@]}"; do
    local work=build/fuzz/corpus/$target
    mkdir -p "$work"
    build/fuzz/bin/${target}_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
      "$work" fuzz/corpus/$target >build/fuzz/$target.log 2>&1 &
    pids+=($!)
  done
  local failed=0 i
  for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
      echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' build/fuzz/$target.log)"
    else
      tail -40 build/fuzz/$target.log
      failed=1
    fi
  done
  [ $failed -eq 0 ] || return 1
  legs_passed=$((legs_passed + 1))
}

analysis_leg() {
  leg "static analysis: clang-tidy and cppcheck on src/ and include/, clang-format on every source"
  git ls-files '*.c' '*.cpp' '*.h' | grep -v '^src/generated/' | xargs clang-format --dry-run --Werror || return 1
  echo "clang-format: every source follows .clang-format"
  cmake --preset analysis >/dev/null
  run-clang-tidy -p build/analysis -quiet "$PWD/src/" >build/analysis/clang-tidy.log 2>&1 ||
    { grep -E 'warning:|error:' build/analysis/clang-tidy.log; return 1; }
  echo "clang-tidy: clean"
  cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr --std=c++17 \
    --language=c++ -I include -I src --suppress=missingIncludeSystem -q src include
  echo "cppcheck: clean"
  legs_passed=$((legs_passed + 1))
}

# The page: emscripten compiles the engine and the client library; its tests drive Debian's chromium
# with playwright-core and firefox-esr with puppeteer-core (npm) and hold it to the native host and plug-in of build/release.
web_leg() {
  leg "web: the page built with emscripten, tested in chromium and firefox-esr"
  command -v npm >/dev/null || install_packages nodejs npm
  # Debian's emscripten finds its acorn module with a node that is not Debian's only by NODE_PATH.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  cmake --build --preset release --target calcframe-host calcframe_web_reference
  cmake --preset web >/dev/null
  cmake --build --preset web
  (cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
  echo "page: build/web/calcframe.html, $(stat -c %s build/web/calcframe.html) bytes"
  CALCFRAME_PAGE=build/web/calcframe.html CALCFRAME_HOST=build/release/bin/calcframe-host \
    CALCFRAME_WEB_REFERENCE=build/release/bin/calcframe_web_reference \
    node --test --test-reporter=spec web/tests/
  legs_passed=$((legs_passed + 1))
}

# The Python package the Python way: pip builds it with setup.py (which drives the project's CMake),
# offline, and installs it where Debian's python3 looks (root: /usr/local, others: ~/.local).
python_install() {
  local where=(--break-system-packages)
  [ "$(id -u)" -ne 0 ] && where+=(--user)
  /usr/bin/python3 -m pip install --no-index --no-build-isolation --no-deps --disable-pip-version-check \
    "${where[@]}" ./python
  (cd / && /usr/bin/python3 -c "import calcframe; print('calcframe', calcframe.__version__, calcframe.__file__)")
}

case "$job" in
  example)
    install_packages "${packages[@]}"
    cmake --preset release >/dev/null
    cmake --build --preset release
    host=build/release/bin/calcframe-host
    echo
    echo "\$ calcframe-host absolute 0.45 0.41 --white D65 --svg build/example.svg"
    "$host" absolute 0.45 0.41 --white D65 --svg build/example.svg
    echo "(diagram written to build/example.svg)"
    echo
    echo "\$ calcframe-host invert -563.716722028 46.268695053"
    "$host" invert -563.716722028 46.268695053
    ;;
  test)
    if [ "${2:-}" = quick ]; then
      install_packages "${packages[@]}"
      cmake --preset release >/dev/null
      cmake --build --preset release
      ctest --preset quick
      exit 0
    fi
    install_packages "${packages[@]}" "${windows_packages[@]}" "${hardening_packages[@]}" "${python_packages[@]}" \
      "${web_packages[@]}"
    build_and_test release
    web_leg
    build_and_test python
    windows_leg
    build_and_test asan
    build_and_test tsan
    fuzz_leg
    analysis_leg
    echo
    echo "legs: ${legs_passed} passed, 0 failed"
    ;;
  windows)
    install_packages "${packages[@]}" "${windows_packages[@]}"
    windows_leg
    (cd build/windows && cpack -G ZIP >/dev/null)
    echo "the Windows ZIP: $(ls "$PWD"/build/windows/calcframe-*-win64.zip)"
    ;;
  python)
    install_packages "${packages[@]}" "${python_packages[@]}"
    python_install
    ;;
  web)
    install_packages "${packages[@]}" "${web_packages[@]}"
    cmake --preset release >/dev/null
    web_leg
    echo "open it in a browser: file://$PWD/build/web/calcframe.html"
    ;;
  bench)
    install_packages "${packages[@]}" "${bench_packages[@]}" "${windows_packages[@]}"
    cmake --preset bench >/dev/null
    cmake --build --preset bench
    # The Windows host too, for the busy machine's row under Wine (calcframe_batch_bench reads BENCH_WINE).
    wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
    if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x "$wine" ]; then
      cmake --preset windows >/dev/null
      cmake --build --preset windows --target calcframe-host calcframe
      export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      "$wine" wineboot --init
      "$(dirname "$wine")/wineserver" -w
      export BENCH_WINE="$wine" BENCH_WINDOWS_HOST="$PWD/build/windows/bin/calcframe-host.exe"
    fi
    echo
    echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
    echo
    # Repetitions interleaved: a slow spell of the shared machine weighs on both sides of each ratio.
    build/bench/bin/calcframe_call_bench --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" \
      --benchmark_enable_random_interleaving=true --benchmark_out=build/bench/calls.json --benchmark_out_format=json 2>build/bench/calls.log | sed -n '/^call (fastest/,$p'
    echo
    build/bench/bin/calcframe_batch_bench "${BENCH_ROWS:-1000000}" ${BENCH_DIR:+"$BENCH_DIR"}
    echo
    build/bench/bin/calcframe_spectra_bench
    echo
    install_packages "${python_packages[@]}"
    cmake --preset python >/dev/null
    cmake --build --preset python
    PYTHONPATH=build/python/python /usr/bin/python3 python/bench/bench_python.py \
      build/python/bin/calcframe_plain_calls build/python/lib/libcalcframe.so "${BENCH_ROWS:-1000000}"
    ;;
  *)
    echo "usage: $0 example|test|windows|python|web|bench" >&2
    exit 2
    ;;
esac
