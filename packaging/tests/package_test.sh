#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION [version]: builds the .deb from BUILD_DIR with
# CPack and checks it as a sysop would meet it: its control fields, its files,
# stripped programs, and (as root) an install with dpkg into a scratch root,
# whose postinst makes the state directory; then a caller's round with the
# installed keyfray, its state in the state directory and a sysop's word list
# there winning over the shipped one. With "version": keyfray --version.
set -euo pipefail
BUILD="$1"; VERSION="$2"; MODE="${3:-contents}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK/out" > "$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack"; }
DEB="$(ls "$WORK"/out/bbspack_"$VERSION"_*.deb)"
[ "$(basename "$DEB")" = "bbspack_${VERSION}_$(dpkg --print-architecture).deb" ] || fail "package name $(basename "$DEB")"

if [ "$MODE" = contents ]; then
  # Control: the version, and the runtime libraries but no test tools.
  [ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "Version field"
  depends="$(dpkg-deb -f "$DEB" Depends)"
  for lib in libncursesw6 libsdl2-2.0-0 libadplug libpng16-16 adduser; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
  done
  for tool in gtest gmock benchmark tmux xvfb clang; do
    [[ "$depends" != *"$tool"* ]] || fail "Depends names a test tool ($tool): $depends"
  done
  dpkg-deb -e "$DEB" "$WORK/control"
  for script in postinst postrm; do [ -x "$WORK/control/$script" ] || fail "no $script"; done

  # Files: every program, the shipped data, the man pages, the licences; nothing else in bin/.
  dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's,^\./,/,' | sort > "$WORK/files"
  expected=(
    /usr/bin/door2exit /usr/bin/infoview /usr/bin/infoview2 /usr/bin/intro3d /usr/bin/keyfray
    /usr/bin/mk-dck /usr/bin/sdconfig /usr/bin/un-dck
    /usr/share/bbspack/KEYFRAY.DAT /usr/share/bbspack/KEYFRAY.ANS /usr/share/bbspack/HELP1.ANS
    /usr/share/bbspack/HELP2.ANS /usr/share/bbspack/HELP3.ANS
    /usr/share/man/man6/keyfray.6.gz /usr/share/man/man6/infoview.6.gz /usr/share/man/man6/infoview2.6.gz
    /usr/share/man/man6/intro3d.6.gz /usr/share/man/man1/mk-dck.1.gz /usr/share/man/man1/un-dck.1.gz
    /usr/share/man/man1/sdconfig.1.gz /usr/share/man/man1/door2exit.1.gz
    /usr/share/doc/bbspack/copyright /usr/share/doc/bbspack/LICENSE /usr/share/doc/bbspack/FONT-LICENSE.txt
    /usr/share/doc/bbspack/changelog.gz /usr/share/doc/bbspack/keyfray.md /usr/share/doc/bbspack/install.md
  )
  for f in "${expected[@]}"; do grep -qx "$f" "$WORK/files" || fail "the package lacks $f"; done
  [ "$(grep -c '^/usr/bin/.' "$WORK/files")" -eq 8 ] || fail "bin/ holds more than the eight programs"
  grep -q 'OFL-1.1' <(dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/bbspack/copyright) \
    || fail "copyright names no font licence"

  # Stripped: no symbol table, no debug information.
  dpkg-deb -x "$DEB" "$WORK/x"
  for program in "$WORK"/x/usr/bin/*; do
    if readelf -S "$program" | grep -qE '\.symtab|\.debug_info'; then fail "$(basename "$program") is not stripped"; fi
  done
fi

# The installed tree: from dpkg -i into a scratch root when root (the postinst
# then makes the state directory), else unpacked.
ROOT="$WORK/root"
STATE="$ROOT/var/lib/bbspack/keyfray"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$ROOT"/etc "$ROOT"/var/lib/dpkg/info "$ROOT"/var/lib/dpkg/updates
  : > "$ROOT/var/lib/dpkg/status"
  printf 'root:x:0:\n' > "$ROOT/etc/group"
  printf 'root:*::\n' > "$ROOT/etc/gshadow"
  printf 'root:x:0:0:root:/root:/bin/sh\n' > "$ROOT/etc/passwd"
  dpkg --root="$ROOT" --force-script-chrootless --force-depends --log=/dev/null -i "$DEB" > "$WORK/dpkg.log" 2>&1 \
    || { cat "$WORK/dpkg.log" >&2; fail "dpkg -i"; }
  [ -d "$STATE" ] || fail "the postinst made no $STATE"
  gid="$(awk -F: '$1 == "bbspack" { print $3 }' "$ROOT/etc/group")"
  [ -n "$gid" ] || fail "the postinst made no group bbspack"
  [ "$(stat -c '%u:%g %a' "$STATE")" = "0:$gid 2775" ] || fail "state directory is $(stat -c '%u:%g %a' "$STATE")"
else
  dpkg-deb -x "$DEB" "$ROOT"
  mkdir -p "$STATE"
fi
KEYFRAY="$ROOT/usr/bin/keyfray"

if [ "$MODE" = version ]; then
  out="$("$KEYFRAY" --version)" || fail "keyfray --version ended with $?"
  [[ "$out" == *"$VERSION"* ]] || fail "keyfray --version printed \"$out\""
  echo "keyfray --version: $out"
  exit 0
fi

# A caller's round with the installed door: the state directory gets the
# table and the log, the shipped data stays as installed. As root the door
# runs as a board's door user would: not root, a member of the group bbspack.
find "$ROOT/usr/share/bbspack" -type f -exec sha256sum {} + | sort > "$WORK/shipped.before"
mkdir -p "$WORK/drop"
as_door_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$WORK"
  chmod 777 "$WORK/drop"
  as_door_user=(setpriv --reuid=nobody --regid=nogroup --groups="$gid" -- env PATH=/usr/bin:/bin)
fi
word="$("${as_door_user[@]}" python3 "$HERE/keyfray_round.py" "$KEYFRAY" "$WORK/drop" "/S:$STATE")" \
  || fail "the round (saw \"$word\")"
[ "$(stat -c %s "$STATE/scores.dat")" -eq 560 ] || fail "no score table in the state directory"
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %g "$STATE/keyfray.log")" = "$gid" ] || fail "the log does not belong to the group bbspack"
fi
grep -q "Pat Caller scored 0 points" "$STATE/keyfray.log" || fail "no log entry in the state directory"
find "$ROOT/usr/share/bbspack" -type f -exec sha256sum {} + | sort | cmp -s - "$WORK/shipped.before" \
  || fail "the round changed the shipped data"
grep -qix "$word" <(tr -d '\r' < "$ROOT/usr/share/bbspack/KEYFRAY.DAT") || fail "\"$word\" is not from the shipped list"

# A sysop's own word list in the state directory (named by KEYFRAY_STATE this
# time) wins over the shipped one.
printf 'ZEBRA CROSSING\r\n' > "$STATE/keyfray.dat"
word="$(KEYFRAY_STATE="$STATE" python3 "$HERE/keyfray_round.py" "$KEYFRAY" "$WORK/drop")" || fail "the second round"
[ "$word" = "ZEBRA CROSSING" ] || fail "the round showed \"$word\", not the sysop's word list"
[ "$(grep -c "Pat Caller scored" "$STATE/keyfray.log")" -eq 2 ] || fail "the second round's log entry is not in the state directory"
echo "package $(basename "$DEB") checked"
