#!/usr/bin/env bash
# vga_dead_display.sh PROGRAM: PROGRAM started on a display that no X server
# answers (a stale ssh forwarding) says so in one line and ends with exit
# code 1, instead of running on SDL's offscreen fallback where nobody sees it.
set -u
program="$1"
name="$(basename "$program")"
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; do n=$((n + 1)); done
out="$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u BBSPACK_VGA_DUMP DISPLAY=":$n" timeout 60 "$program" 2>&1 < /dev/null)"
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "$name on the dead display :$n ended with $rc, not 1; it wrote: $out" >&2
  exit 1
fi
case "$out" in
  "$name: no display: no X or Wayland server answers at DISPLAY=:$n;"*) ;;
  *) echo "$name on the dead display :$n wrote: $out" >&2; exit 1 ;;
esac
if [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ]; then
  echo "$name wrote more than its one line: $out" >&2
  exit 1
fi
