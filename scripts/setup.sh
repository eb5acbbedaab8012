#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs missing Debian packages, then
# configures and builds the pack (incrementally after the first time).
#   build/             g++: the one build of ./run, and ./test's first tree
#   build-clang-asan/  clang with AddressSanitizer and UndefinedBehaviorSanitizer
#                      (./test only)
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
# The maintainers' checkers, not needed by ./test (scripts/tidy.sh installs them).
LINT_PACKAGES=(clang-tidy clang-format)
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

SANITIZE_BUILD="$BUILD-clang-asan"
JOBS="${BBSPACK_JOBS:-$(nproc)}"  # parallel jobs of builds and ctest

# configure_tree DIR CC CXX [CMAKE ARGS...]: configures DIR with the compilers
# (taken at its first configure only) and the settings given; again only when
# the settings differ from the last time, so a rerun goes straight to the build.
configure_tree() {
  local dir="$1" cc="$2" cxx="$3"; shift 3
  local settings="$*"
  if [ -f "$dir/build.ninja" ] && [ "$(cat "$dir/.settings" 2>/dev/null)" = "$settings" ]; then return 0; fi
  CC="$cc" CXX="$cxx" cmake -S "$ROOT" -B "$dir" -G Ninja "$@" > /dev/null
  echo "$settings" > "$dir/.settings"
}

# build_tree DIR: builds everything in DIR. The build's own output goes to a
# log; it is shown when the build fails.
build_tree() {
  local dir="$1"
  echo "Building the pack in $dir ..." >&2
  if ! cmake --build "$dir" -j "$JOBS" > "$dir/last-build.log" 2>&1; then
    grep -E "error|Error|FAILED" -A3 "$dir/last-build.log" | head -60 >&2
    echo "The build failed; the whole log is in $dir/last-build.log" >&2
    exit 1
  fi
}

# configure_and_build [ON|OFF|keep]: build/ with warnings as errors on or off;
# "keep" uses whatever build/ has (so ./run after ./test does not rebuild all).
configure_and_build() {
  local werror="${1:-keep}"
  if [ "$werror" = keep ]; then
    if [ -f "$BUILD/build.ninja" ]; then build_tree "$BUILD"; return; fi
    werror=OFF
  fi
  configure_tree "$BUILD" gcc g++ -DBBSPACK_WERROR="$werror" -DBBSPACK_SANITIZE=OFF
  build_tree "$BUILD"
}

# configure_and_build_sanitized: build-clang-asan/, clang with warnings as
# errors and every test program under the sanitizers.
configure_and_build_sanitized() {
  configure_tree "$SANITIZE_BUILD" clang clang++ -DBBSPACK_WERROR=ON -DBBSPACK_SANITIZE=ON
  build_tree "$SANITIZE_BUILD"
}
