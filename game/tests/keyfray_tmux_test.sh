#!/usr/bin/env bash
# keyfray as the sysop sees it on an 80x25 terminal (run in tmux): the usage
# screen, the menu over its backdrop, the three help pages with the status
# bar left in place, the farewell. Usage: keyfray_tmux_test.sh BINDIR
set -euo pipefail
BINDIR="$1"
PROGRAM=keyfray
# shellcheck source=../../testing/tmux_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/tmux_lib.sh"

start() {  # start ARGS...
  session 80 25 \
    "cd '$DIR/door' && env LANG=C.UTF-8 TERM=xterm DOOR_LINK='${DOOR_LINK:-}' ./keyfray $*; echo \$? > '$DIR/exit'; sleep 60"
}

# The door's own copy, so its tables and log stay in the scratch directory.
mkdir "$DIR/door"
for f in keyfray KEYFRAY.DAT KEYFRAY.ANS HELP1.ANS HELP2.ANS HELP3.ANS; do cp "$BINDIR/$f" "$DIR/door/"; done

# "keyfray ?": the usage stays on the terminal after the program ended.
start '?'
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "usage ended with code $(cat "$DIR/exit")"
wait_until shows_all "Usage   : keyfray [options]" "/D:<path to dropfiles>" "For more information"

# The menu: the six items in the backdrop's box, columns 26-52 of rows 9-14;
# the backdrop's top on row 1 and the status bar on row 25 (nothing scrolled).
# A local run keeps the terminal even where the board's link setting is stdio.
ITEMS=(" pLAY kEYFRAY sINGLE gAME! " " mULTIPLAYER gAME vS sYSOP " " sINGLE pLAYER hiGHSCORES! "
       "  mULTIPLAYER hIGHSCORES!  " "  wHAT tHE fUCK iS tHIS??  " "    bEAM mE bACK, nOW!!    ")
menu_drawn() {
  local i line
  for i in 0 1 2 3 4 5; do
    line="$(screen_row $((9 + i)))"
    [ "${line:25:27}" = "${ITEMS[$i]}" ] || { echo "item $((i + 1)) not at columns 26-52 of row $((9 + i))"; return 1; }
    [ "${line:24:1}" = "│" ] && [ "${line:52:1}" = "│" ] || { echo "the backdrop's box does not frame row $((9 + i))"; return 1; }
  done
  [ "$(screen_row 1)" = "$(printf '▄%.0s' $(seq 1 79))" ] || { echo "row 1 is not the backdrop's top"; return 1; }
  grep -q "^█SysOp of SomeWhere .*time:" <<<"$(screen_row 25)" || { echo "no status bar on row 25"; return 1; }
}
export DOOR_LINK=stdio
start '!'
wait_until menu_drawn

# Help: three pages, one key each, the status bar kept; then the menu again.
help_page_drawn() {  # help_page_drawn PAGE
  shows_all "page $1 of 3" || return 1
  grep -q "^░▒▓█ " <<<"$(screen_row 2)" || { echo "help page $1 does not start on row 1"; return 1; }
  grep -q "^█SysOp of SomeWhere " <<<"$(screen_row 25)" || { echo "help page $1 lost the status bar"; return 1; }
}
tm send-keys -t t Down Down Down Down Enter
for page in 1 2 3; do
  wait_until help_page_drawn "$page"
  tm send-keys -t t x
done
wait_for "bEAM mE bACK, nOW!!"

# Item 6 (one down from the help item): the farewell, exit code 0.
tm send-keys -t t Down Enter
wait_exit
[ "$(cat "$DIR/exit")" = 0 ] || fail "keyfray ended with code $(cat "$DIR/exit")"
wait_for "Thanx for using KEYFRAY, the new challenge."
echo "keyfray in tmux: ok"
