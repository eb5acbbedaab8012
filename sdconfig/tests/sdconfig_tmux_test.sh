#!/usr/bin/env bash
# sdconfig as a sysop sees it: run in tmux on an 80x25 and a 70x20 terminal,
# keys typed, the screen read back, sitedeck.cfg checked byte by byte.
set -euo pipefail
BIN="$1"
PROGRAM=sdconfig
# shellcheck source=../../platform/tests/tmux_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../platform/tests/tmux_lib.sh"

start() {  # start COLS ROWS
  rm -f "$DIR/exit"
  tm -f /dev/null new-session -d -s t -x "$1" -y "$2" \
    "cd '$DIR/work' && env LANG=C.UTF-8 '$BIN'; echo \$? > '$DIR/exit'; echo SHELL-AGAIN; sleep 60"
}

mkdir "$DIR/work"
printf 'c:\\proto\\dsz.exe\r\nd:\\door\r\nd:\\upload\r\nd:\\dck\r\n' > "$DIR/work/sitedeck.cfg"

# 80x25: the picture, the title, the four fields.
start 80 25
wait_for "SiteDeck! Configuration Utility"
SCREEN="$(tm capture-pane -p -t t)"
for text in "protocol path + name" "door path" "upload path" "dck directory" 'c:\proto\dsz.exe' '╔═' '║' '░'; do
  grep -qF -- "$text" <<<"$SCREEN" || fail "no \"$text\" on the screen"
done
row() { sed -n "$1p" <<<"$SCREEN"; }
ROW8="$(row 8)"; ROW11="$(row 11)"
[ "${ROW8:8:31}" = "SiteDeck! Configuration Utility" ] || fail "title not at column 9, row 8"
[ "${ROW11:27:7}" = 'd:\door' ] || fail "door path value not at column 28, row 11"
# Colours: the title in bright white, the highlighted first label on blue.
COLOURS="$(tm capture-pane -p -e -t t)"
sed -n 10p <<<"$COLOURS" | grep -qE $'\e\\[[0-9;]*(44|48;5;4)[;m]' || fail "highlighted label not on blue"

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
tm kill-server

# 70x20: shows what fits and the size it needs; still works.
start 70 20
wait_for "SiteDeck! Configuration Utility"
wait_for "Terminal is 70x20: make it at least 80x25"
tm send-keys -t t Escape
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "exit code on 70x20"
tm kill-server

# The disk is full (no file may grow): one line after the screen is given back, the old file whole.
mkdir -p "$DIR/full"
printf 'old\r\n' > "$DIR/full/sitedeck.cfg"
rm -f "$DIR/exit"
tm -f /dev/null new-session -d -s t -x 80 -y 25 \
  "cd '$DIR/full' && (trap '' XFSZ; ulimit -f 0; exec env LANG=C.UTF-8 '$BIN'); echo \$? > '$DIR/exit'; sleep 60"
wait_for "SiteDeck! Configuration Utility"
tm send-keys -t t Enter x Enter Escape
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "exit code when the save fails"
SCREEN="$(tm capture-pane -p -t t)"
grep -qxF "sdconfig: sitedeck.cfg not saved (File too large); old file kept." <<<"$SCREEN" ||
  fail "no one-line save failure report"
[ "$(od -An -c "$DIR/full/sitedeck.cfg")" = "$(printf 'old\r\n' | od -An -c)" ] || fail "the old file was harmed"
tm kill-server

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
