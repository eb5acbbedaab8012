#!/usr/bin/env bash
# scripts/regenerate_goldens.sh: rewrites every golden file the tests compare
# against, from the code and data as they now are:
#   platform/pc/tests/music_song_registers.log  (scripts/regenerate_song_log.sh)
#   intro3d/tests/golden/spin-*.png             (scripts/regenerate_intro_frames.sh)
# Without a change to their inputs the files come out byte for byte the same,
# so `git status` stays clean. After a deliberate change, read the diff and look
# at the pictures before committing them with the change.
# Needs a configured build/ (./test or ./run made one); BBSPACK_BUILD_DIR picks another.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BBSPACK_BUILD_DIR:-$ROOT/build}"
BBSPACK_BUILD_DIR="$BUILD" "$ROOT/scripts/regenerate_song_log.sh"
"$ROOT/scripts/regenerate_intro_frames.sh" "$BUILD"
git -C "$ROOT" status --short -- platform/pc/tests/music_song_registers.log intro3d/tests/golden
