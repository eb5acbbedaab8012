#!/usr/bin/env bash
# sdconfig as a sysop sees it: run in tmux on an 80x25 and a 70x20 terminal,
# keys typed, the screen read back, sitedeck.cfg checked byte by byte.
set -euo pipefail
BIN="$1"
PROGRAM=sdconfig
# shellcheck source=../../testing/tmux_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/tmux_lib.sh"

start() {  # start COLS ROWS
  session "$1" "$2" "cd '$DIR/work' && env LANG=C.UTF-8 '$BIN'; echo \$? > '$DIR/exit'; echo SHELL-AGAIN; sleep 60"
}

mkdir "$DIR/work"
printf 'c:\\proto\\dsz.exe\r\nd:\\door\r\nd:\\upload\r\nd:\\dck\r\n' > "$DIR/work/sitedeck.cfg"

# 80x25: the picture, the title, the four fields.
form_drawn() {
  shows_all "SiteDeck! Configuration Utility" "protocol path + name" "door path" "upload path" "dck directory" \
    'c:\proto\dsz.exe' '╔═' '║' '░' || return 1
  local row8 row11
  row8="$(screen_row 8)"; row11="$(screen_row 11)"
  [ "${row8:8:31}" = "SiteDeck! Configuration Utility" ] || { echo "title not at column 9, row 8"; return 1; }
  [ "${row11:27:7}" = 'd:\door' ] || { echo "door path value not at column 28, row 11"; return 1; }
  # Colours: the highlighted first label on blue.
  sed -n 10p <<<"$COLOURS" | grep -qE $'\e\\[[0-9;]*(44|48;5;4)[;m]' || { echo "highlighted label not on blue"; return 1; }
}
start 80 25
wait_until form_drawn

# Edit the door path: Down, Enter, type, Enter; then Esc leaves and saves.
tm send-keys -t t Down Enter
tm send-keys -t t -l 'e:\bbs\door'
wait_for 'E:\BBS\DOOR'
tm send-keys -t t Enter
# The dck directory (Up twice wraps from field 2 to 4) with the cursor keys as tmux sends them.
tm send-keys -t t Up Up Enter abcdef Home DC End BSpace Left Left X
wait_for 'BCXDE'
tm send-keys -t t Enter BTab PPage F1 M-c Escape
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "exit code $(cat "$DIR/exit")"
wait_for SHELL-AGAIN
EXPECTED="$(printf 'c:\\proto\\dsz.exe\r\nE:\\BBS\\DOOR\r\nd:\\upload\r\nBCXDE\r\n' | od -An -tx1)"
[ "$(od -An -tx1 < "$DIR/work/sitedeck.cfg")" = "$EXPECTED" ] || fail "sitedeck.cfg: $(od -c "$DIR/work/sitedeck.cfg")"

# 70x20: shows what fits and the size it needs; still works.
start 70 20
wait_for "SiteDeck! Configuration Utility"
wait_for "Terminal is 70x20: make it at least 80x25"
tm send-keys -t t Escape
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "exit code on 70x20"

# The disk is full (no file may grow): one line after the screen is given back, the old file whole.
mkdir -p "$DIR/full"
printf 'old\r\n' > "$DIR/full/sitedeck.cfg"
session 80 25 "cd '$DIR/full' && (trap '' XFSZ; ulimit -f 0; exec env LANG=C.UTF-8 '$BIN'); echo \$? > '$DIR/exit'; sleep 60"
wait_for "SiteDeck! Configuration Utility"
tm send-keys -t t Enter x Enter Escape
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "exit code when the save fails"
save_failure_reported() {
  grep -qxF "sdconfig: sitedeck.cfg not saved (File too large); old file kept." <<<"$SCREEN" ||
    { echo "no one-line save failure report"; return 1; }
}
wait_until save_failure_reported
[ "$(od -An -c "$DIR/full/sitedeck.cfg")" = "$(printf 'old\r\n' | od -An -c)" ] || fail "the old file was harmed"

# sitedeck.cfg there but unreadable (a directory of that name): one line, no form, nothing changed.
mkdir -p "$DIR/blocked/sitedeck.cfg"
MSG="$(cd "$DIR/blocked" && "$BIN" 2>&1)" || fail "exit code when the file cannot be read"
[ "$MSG" = "sdconfig: cannot read sitedeck.cfg (Is a directory); nothing changed." ] || fail "unreadable file: $MSG"
[ -d "$DIR/blocked/sitedeck.cfg" ] || fail "the directory in the way was replaced"

# No terminal at all (a new session without one): one clear line, exit 0, the file untouched.
BEFORE="$(od -An -tx1 < "$DIR/work/sitedeck.cfg")"
MSG="$(cd "$DIR/work" && setsid -w "$BIN" </dev/null 2>&1 >/dev/null)" || fail "headless exit code $?"
grep -qF "needs a full-screen terminal" <<<"$MSG" || fail "headless message: $MSG"
[ "$(od -An -tx1 < "$DIR/work/sitedeck.cfg")" = "$BEFORE" ] || fail "headless run changed the file"

echo "sdconfig in tmux: 1 passed, 0 failed"
