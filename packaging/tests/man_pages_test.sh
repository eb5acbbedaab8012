#!/usr/bin/env bash
# man_pages_test.sh MANDIR PAGE...: renders every built man page with man -l, as
# man keyfray shows it, and checks that groff warns of nothing and that each page
# has the sections a sysop looks for; infoview2's page must lead to infoview's.
set -euo pipefail
DIR="$1"; shift
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export MANWIDTH=80 MAN_KEEP_FORMATTING= LC_ALL=C.UTF-8

for page in "$@"; do
  name="${page%.*}"
  if ! man --warnings=all -l "$DIR/$page" > "$WORK/$page.txt" 2> "$WORK/$page.err"; then
    cat "$WORK/$page.err" >&2; fail "man -l $page"
  fi
  [ ! -s "$WORK/$page.err" ] || { cat "$WORK/$page.err" >&2; fail "$page: groff warnings"; }
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$WORK/$page.txt" || fail "$page has no $section section"
  done
  grep -qE "^       $name(, [a-z0-9-]+)* - " "$WORK/$page.txt" || fail "$page: NAME does not start with \"$name - \""
  grep -q "docs/" "$WORK/$page.txt" || fail "$page: SEE ALSO names no guide under docs/"
done

# The door's page documents its options, files and environment.
for section in OPTIONS FILES ENVIRONMENT; do
  grep -q "^$section\$" "$WORK/keyfray.6.txt" || fail "keyfray.6 has no $section section"
done
for option in /S:DIR /F:FILE /GUEST /I:MINUTES /H /L:LINK /D:DIR --version KEYFRAY_STATE DOOR_LINK; do
  grep -qiF -- "$option" "$WORK/keyfray.6.txt" || fail "keyfray.6 does not describe $option"
done

# infoview2's page is infoview's, found through the manual's tree.
mkdir -p "$WORK/tree/man6"
cp "$DIR/infoview.6" "$DIR/infoview2.6" "$WORK/tree/man6/"
man -M "$WORK/tree" 6 infoview2 > "$WORK/infoview2.txt" 2>&1 || fail "man infoview2"
grep -q "infoview2" "$WORK/infoview2.txt" && grep -q "^SYNOPSIS" "$WORK/infoview2.txt" \
  || fail "infoview2's page does not show infoview's"
echo "checked $# man pages"
