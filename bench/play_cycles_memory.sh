#!/usr/bin/env bash
# The game's memory over play cycles, as a player goes round: in a real X
# window (Xvfb) xdotool picks EASY from the title menu, skips the tutorial,
# gives the ship up with Delete, retries with Space, gives up again and
# returns to the title with Esc. At every return to the title the game's
# resident memory (VmRSS) and thread count are printed, one line a cycle,
# then the growth from the second cycle to the last (the first cycle loads
# what stays loaded). No key changes the display scale.
#
# Usage: bench/play_cycles_memory.sh <deep-drill-squad> [cycles, default 12]
set -euo pipefail
program=$1
cycles=${2:-12}
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
game=
cleanup() {
  [ -n "$game" ] && kill "$game" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
unset SDL_VIDEODRIVER
export ALSOFT_DRIVERS=null
for _ in $(seq 50); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done

log=$(mktemp)
"$program" > "$log" 2>&1 &
game=$!
window=$(xdotool search --sync --onlyvisible --pid "$game" | head -n 1)
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
xdotool mousemove --window "$window" 4 4
sleep 2

press() { xdotool key --delay 120 "$1"; sleep "$2"; }
status_field() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$game/status"; }

first=
printf 'cycle  rss_kb  threads\n'
for cycle in $(seq "$cycles"); do
  press Down 0.4
  press Return 0.4
  press Return 1.5
  press space 1.5    # the tutorial skipped: the helicopter brings the ship
  press Delete 3     # given up: "Aw, you failed!"
  press space 1.5    # a retry
  press Delete 3
  press Escape 2     # back to the title
  kill -0 "$game" 2> /dev/null || { echo "the game ended early" >&2; cat "$log" >&2; exit 1; }
  rss=$(status_field VmRSS)
  threads=$(status_field Threads)
  printf '%5d  %6d  %7d\n' "$cycle" "$rss" "$threads"
  [ "$cycle" -eq 2 ] && first=$rss
  last=$rss
done
[ -n "$first" ] && echo "growth from cycle 2 to cycle $cycles: $((last - first)) kB"
kill -TERM "$game"
wait "$game" || true
game=
rm -f "$log"
