# tmux_lib.sh - shared pieces of the tests that run a program in tmux as a
# user would. Source it after setting PROGRAM (the name used in messages).
# Gives: DIR (a scratch directory, removed at exit), tm (tmux on a private
# socket), fail, wait_for TEXT, wait_exit (waits for DIR/exit).
export LC_ALL=C.UTF-8  # ${line:i:n} counts characters, not bytes
DIR="$(mktemp -d)"
SOCK="$DIR/tmux.sock"
tm() { tmux -S "$SOCK" "$@"; }
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$DIR"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tm capture-pane -p -t t 2>/dev/null || true; exit 1; }

# Waits (bounded) until the pane shows a text.
wait_for() {
  for _ in $(seq 1 100); do
    if tm capture-pane -p -t t | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed \"$1\""
}
# Waits (bounded) until the program has written its exit code to DIR/exit.
wait_exit() {
  for _ in $(seq 1 100); do
    [ -f "$DIR/exit" ] && return 0
    sleep 0.1
  done
  fail "$PROGRAM did not end"
}
