#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs missing Debian packages, then
# configures and builds the pack into build/ (incrementally after the first time).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BBSPACK_BUILD_DIR:-$ROOT/build}"

# What building, installing and packaging the pack needs (./run install, ./run package).
BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config python3
  libncurses-dev libsdl2-dev libasound2-dev libadplug-dev libbinio-dev libpng-dev
  scdoc dpkg-dev
)
# What the tests need on top of that (./test, ./run).
TEST_PACKAGES=(
  clang libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth tmux man-db groff-base
)
PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}")

# install_missing [PACKAGE...]: the packages given, or all of PACKAGES.
install_missing() {
  local missing=() p
  [ $# -gt 0 ] || set -- "${PACKAGES[@]}"
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=(sudo); else
      echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
}

# configure_and_build [ON|OFF|keep]: warnings as errors on or off; "keep" uses
# whatever the existing build has (so ./run after ./test does not rebuild all).
configure_and_build() {
  local werror="${1:-keep}"
  if [ "$werror" = keep ]; then werror="$(cat "$BUILD/.werror" 2>/dev/null || echo OFF)"; fi
  if [ ! -f "$BUILD/build.ninja" ] || [ "$(cat "$BUILD/.werror" 2>/dev/null)" != "$werror" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DBBSPACK_WERROR="$werror" > /dev/null
    echo "$werror" > "$BUILD/.werror"
  fi
  # The build's own output goes to a log; it is shown when the build fails.
  echo "Building the pack in $BUILD ..." >&2
  if ! cmake --build "$BUILD" -j "$(nproc)" > "$BUILD/last-build.log" 2>&1; then
    grep -E "error|Error|FAILED" -A3 "$BUILD/last-build.log" | head -60 >&2
    echo "The build failed; the whole log is in $BUILD/last-build.log" >&2
    exit 1
  fi
}
