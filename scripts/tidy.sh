#!/usr/bin/env bash
# scripts/tidy.sh [FILE...]: runs clang-tidy with the checks of .clang-tidy over
# the whole tree (or the files given) and fails when it reports anything.
# It configures a clang tree of its own, build-tidy/, for compile_commands.json
# (BBSPACK_TIDY_BUILD picks another); BBSPACK_JOBS caps the parallel jobs.
# Not part of ./test: run it before sending a change that touches C++.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing clang "${LINT_PACKAGES[@]}"
TIDY_BUILD="${BBSPACK_TIDY_BUILD:-$ROOT/build-tidy}"
if [ ! -f "$TIDY_BUILD/compile_commands.json" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$TIDY_BUILD" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
# The sources of the tree, not the generated ones in the build trees.
if [ $# -gt 0 ]; then
  files=()
  for f in "$@"; do files+=("^$(realpath "$f")\$"); done
else
  files=("^$ROOT/(?!build)")
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
run-clang-tidy -quiet -j "$JOBS" -p "$TIDY_BUILD" \
  -header-filter="^$ROOT/(common|dck|door2exit|doorkit|game|infoview|intro3d|platform|sdconfig|testing|tools|vgaprogram)/" \
  "${files[@]}" >"$log" 2>&1 || true
if grep -E '(warning|error): ' "$log"; then
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: clean" >&2
