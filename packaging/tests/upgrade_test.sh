#!/usr/bin/env bash
# upgrade_test.sh SOURCE_DIR BUILD_DIR: installs release 1 of two data files,
# the sysop edits one, release 2 is installed over it: the edited file is kept
# and the new one lands beside it as NAME.new with a line saying so, the
# untouched one is replaced. Then the same through the build's own install.
set -euo pipefail
SRC="$1"; BUILD="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

install_release() {  # install_release DIR: the files of DIR into $WORK/prefix/share/bbspack
  cmake -DBBSPACK_DATA_FILES="$1/KEYFRAY.DAT;$1/HELP1.ANS" -DBBSPACK_DATA_DESTINATION=share/bbspack \
    -DCMAKE_INSTALL_PREFIX="$WORK/prefix" -P "$SRC/cmake/install_data.cmake"
}
DEST="$WORK/prefix/share/bbspack"
mkdir -p "$WORK/r1" "$WORK/r2"
printf 'apple\r\n' > "$WORK/r1/KEYFRAY.DAT"; printf 'help 1\r\n' > "$WORK/r1/HELP1.ANS"
printf 'apple\r\npear\r\n' > "$WORK/r2/KEYFRAY.DAT"; printf 'help 2\r\n' > "$WORK/r2/HELP1.ANS"

install_release "$WORK/r1" > /dev/null
cmp -s "$DEST/KEYFRAY.DAT" "$WORK/r1/KEYFRAY.DAT" || fail "release 1 not installed"
# The same release again changes nothing and leaves no .new.
install_release "$WORK/r1" > /dev/null
[ ! -e "$DEST/KEYFRAY.DAT.new" ] || fail "a reinstall of the same release left KEYFRAY.DAT.new"

# The sysop edits the word list (saving it in lower case, as keyfray finds it).
printf 'apple\r\nmy word\r\n' > "$DEST/keyfray.dat"; rm "$DEST/KEYFRAY.DAT"
out="$(install_release "$WORK/r2")"
[ "$(cat "$DEST/keyfray.dat")" = "$(printf 'apple\r\nmy word\r\n')" ] || fail "the edited word list was overwritten"
[ ! -e "$DEST/KEYFRAY.DAT" ] || fail "a second KEYFRAY.DAT beside the edited keyfray.dat"
cmp -s "$DEST/KEYFRAY.DAT.new" "$WORK/r2/KEYFRAY.DAT" || fail "release 2's word list is not KEYFRAY.DAT.new"
[[ "$out" == *"Kept: $DEST/keyfray.dat"*"KEYFRAY.DAT.new"* ]] || fail "the install did not say so: $out"
cmp -s "$DEST/HELP1.ANS" "$WORK/r2/HELP1.ANS" || fail "the untouched HELP1.ANS was not upgraded"
# Release 2 again: the edit is still kept, and still said.
out="$(install_release "$WORK/r2")"
[[ "$out" == *"Kept: $DEST/keyfray.dat"* ]] || fail "the second run did not keep the edit"
# The sysop takes the new list: the next install replaces it as usual.
mv "$DEST/KEYFRAY.DAT.new" "$DEST/keyfray.dat"
out="$(install_release "$WORK/r2")"
[[ "$out" != *Kept* ]] && [ ! -e "$DEST/KEYFRAY.DAT.new" ] || fail "a taken-over list is still treated as edited: $out"

# The build's install into one prefix, twice, with an edit between.
cmake --install "$BUILD" --prefix "$WORK/real" > /dev/null
DAT="$(find "$WORK/real" -name KEYFRAY.DAT)"
[ -n "$DAT" ] || fail "cmake --install put no KEYFRAY.DAT"
printf 'zebra\r\n' >> "$DAT"
out="$(cmake --install "$BUILD" --prefix "$WORK/real")"
[[ "$out" == *"Kept: $DAT"* ]] && [ -e "$DAT.new" ] && grep -q zebra "$DAT" || fail "cmake --install lost the edit: $out"
echo "upgrades keep edits"
