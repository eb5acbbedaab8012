#!/usr/bin/env bash
# scripts/regenerate_song_log.sh: rewrites the song's golden OPL register log
# (platform/pc/tests/music_song_registers.log) from the song and the music engine
# as they now are, without CTest. Run it after a deliberate change to the song
# (infoview/data/song/song.txt), its tool or the engine, and read the diff.
# Needs a configured build/ (./test or ./run made one); BBSPACK_BUILD_DIR picks another.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BBSPACK_BUILD_DIR:-$ROOT/build}"
GOLDEN="$ROOT/platform/pc/tests/music_song_registers.log"
cmake --build "$BUILD" --target opllog > /dev/null
"$BUILD/tools/opllog" > "$GOLDEN.new"
mv "$GOLDEN.new" "$GOLDEN"
git -C "$ROOT" diff --stat -- "$GOLDEN" || true
