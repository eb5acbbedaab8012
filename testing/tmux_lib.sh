# tmux_lib.sh - shared pieces of the tests that run a program in tmux as a
# user would. Source it after setting PROGRAM (the name used in messages).
# Gives: DIR (a scratch directory, removed at exit), session COLS ROWS COMMAND
# (a new tmux server with one pane "t"), tm (tmux on the current session's
# socket), fail, wait_for TEXT, wait_until CHECK, wait_exit (waits for DIR/exit).
# Every session has a server and socket of its own: a server that was told to
# end may still be going when the next one starts, and must not be reused.
export LC_ALL=C.UTF-8  # ${line:i:n} counts characters, not bytes
DIR="$(mktemp -d)"
SOCK=""
SESSIONS=0
# The bound on every wait: generous, for a loaded machine or a sanitized build.
WAIT_TRIES=300  # of 0.1 s
tm() { tmux -S "$SOCK" "$@"; }
cleanup() {
  local s
  for s in "$DIR"/tmux.*.sock; do
    [ ! -S "$s" ] || { tmux -S "$s" kill-server 2>/dev/null || true; }
  done
  rm -rf "$DIR"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tm capture-pane -p -t t 2>/dev/null || true; exit 1; }

# Ends the current session's server (if any) and starts a new one on a socket
# of its own, running COMMAND in a COLS x ROWS pane. DIR/exit is removed first.
session() {  # session COLS ROWS COMMAND
  if [ -n "$SOCK" ]; then tm kill-server 2>/dev/null || true; fi
  rm -f "$DIR/exit"
  SESSIONS=$((SESSIONS + 1))
  SOCK="$DIR/tmux.$SESSIONS.sock"
  tm -f /dev/null new-session -d -s t -x "$1" -y "$2" "$3"
}

# Waits (bounded) until the command CHECK... succeeds on the pane as it is now:
# each try captures the pane into SCREEN (and with colours into COLOURS), then
# runs CHECK, which prints why it fails. The last reason is the failure.
wait_until() {
  local why="" _
  for _ in $(seq 1 "$WAIT_TRIES"); do
    SCREEN="$(tm capture-pane -p -t t)"
    COLOURS="$(tm capture-pane -p -e -t t)"
    if why="$("$@")"; then return 0; fi
    sleep 0.1
  done
  fail "$why"
}

# Waits (bounded) until the pane shows a text.
wait_for() { wait_until shows_all "$1"; }
# Succeeds when the pane shows every text given; else names the first missing.
shows_all() {
  local text
  for text in "$@"; do
    grep -qF -- "$text" <<<"$SCREEN" || { echo "the screen never showed \"$text\""; return 1; }
  done
}
# Row N of the last capture.
screen_row() { sed -n "$1p" <<<"$SCREEN"; }

# Waits (bounded) until the program has written its exit code to DIR/exit.
wait_exit() {
  for _ in $(seq 1 "$WAIT_TRIES"); do
    [ -s "$DIR/exit" ] && return 0
    sleep 0.1
  done
  fail "$PROGRAM did not end"
}
