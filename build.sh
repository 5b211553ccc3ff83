#!/usr/bin/env bash
# Sets up a Debian machine for calcframe and runs one of its jobs.
#   ./build.sh example   build, then run calcframe-host on a worked example
#   ./build.sh test      build, then run every test suite that CI runs
#   ./build.sh bench     build the benchmarks and print their table
set -euo pipefail
cd "$(dirname "$0")"

job=${1:-example}

packages=(cmake make g++ googletest libgtest-dev libcli11-dev libcsv-dev nlohmann-json3-dev)
windows_packages=(g++-mingw-w64-x86-64-posix wine64)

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

build_release() {
  cmake --preset release >/dev/null
  cmake --build --preset release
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
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  ctest --preset windows
}

case "$job" in
  example)
    install_packages "${packages[@]}"
    build_release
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
    install_packages "${packages[@]}" "${windows_packages[@]}"
    build_release
    ctest --preset release
    windows_leg
    ;;
  *)
    echo "usage: $0 example|test" >&2
    exit 2
    ;;
esac
