#!/usr/bin/env bash
# deep-drill-squad in a real X window (Xvfb), driven by key presses from
# xdotool: Down and Enter pick START, Enter picks EASY, Space skips the
# tutorial. The helicopter brings the ship and it dives into the shaft,
# which shows when the depth gauge of the heads-up display (yellow, on the
# right of the view) appears. The window at that moment is saved as
# xvfb_dive.png in the output folder. SIGTERM then ends the game through
# its normal shutdown, which must end with status 0: a sanitizer build's
# report at exit fails the test.
#
# Usage: dive_in_a_window.sh <deep-drill-squad> <output folder>
set -euo pipefail
program=$1
out=$2
for tool in Xvfb xdotool import convert; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

display=":$((90 + RANDOM % 400))"
# -noreset: a server resetting as its last client leaves refuses the next one for a while.
Xvfb "$display" -noreset -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
game=
cleanup() {
  [ -n "$game" ] && kill "$game" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
unset SDL_VIDEODRIVER
# No session bus to start (see scripts/test), also when ctest runs this alone.
export ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
for _ in $(seq 50); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done

"$program" > "$out/xvfb_dive.log" 2>&1 &
game=$!
window=$(xdotool search --sync --onlyvisible --pid "$game" | head -n 1)
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
# The pointer rests in a corner, away from the menu's items, so that the keys
# steer the menu.
xdotool mousemove --window "$window" 4 4
sleep 1
press() { xdotool key --delay 120 "$@"; sleep 0.3; }
press Down
press Return
press Return
sleep 1
press space

# The gauge is drawn at x 622..634 of the 640 x 480 view.
gauge() {
  import -window "$window" "$out/xvfb_window.png" 2> /dev/null || return 1
  convert "$out/xvfb_window.png" -format '%[pixel:p{628,240}]' info: 2> /dev/null
}
for _ in $(seq 120); do
  kill -0 "$game" 2> /dev/null || { echo "the game ended early"; cat "$out/xvfb_dive.log"; exit 1; }
  colour=$(gauge || true)
  if [ "$colour" = "yellow" ] || [ "$colour" = "srgb(255,255,0)" ]; then
    sleep 1
    import -window "$window" "$out/xvfb_dive.png"
    rm -f "$out/xvfb_window.png"
    echo "The ship dived into the shaft: $out/xvfb_dive.png"
    kill -TERM "$game"
    status=0
    wait "$game" || status=$?
    game=
    if [ "$status" -ne 0 ]; then
      echo "the game ended with status $status"
      cat "$out/xvfb_dive.log"
      exit 1
    fi
    exit 0
  fi
  sleep 0.5
done
echo "no dive within a minute; the last window is $out/xvfb_window.png"
exit 1
