#!/usr/bin/env bash
# A program's window in a real X server (Xvfb) carries the program's icon:
# the window's _NET_WM_ICON, read back with xprop, is the 32-pixel image the
# build drew, pixel for pixel. The scripts' output file ("-output") holds
# only the game's own lines. SIGTERM then ends the program through its
# normal shutdown, which must end with status 0.
#
# Usage: icon_in_a_window.sh <expected 32-pixel PNG> <output folder> <program> [<loomwright-asm>]
# With loomwright-asm the program is loomwright-runner, given a game that
# prints one line and then stays in its room.
set -euo pipefail
expected=$1
out=$2
program=$3
assembler=${4:-}
for tool in Xvfb xdotool xprop convert compare; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
name=$(basename "$program")
work=$(mktemp -d)

# Whether a child of this script still runs (not ended, nor ended and
# waiting to be reaped).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2> /dev/null) && [ "${state:0:1}" != Z ]
}

# The server picks a free display number and writes it out.
# -noreset: a server resetting as its last client leaves refuses the next one for a while.
Xvfb -displayfd 1 -noreset -screen 0 1024x768x24 -nolisten tcp > "$work/display" 2> /dev/null &
xvfb=$!
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Each wait below lasts until what it waits for comes or the process that
# would bring it ends: a loaded machine only makes it longer (the suite's
# time limit ends a test that hangs).
while [ ! -s "$work/display" ] && running "$xvfb"; do sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset SDL_VIDEODRIVER
# No session bus to start (see scripts/test), also when ctest runs this alone.
export ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
until xdotool getmouselocation > /dev/null 2>&1; do
  running "$xvfb" || { echo "Xvfb ended"; exit 1; }
  sleep 0.1
done

arguments=(-output "$work/output.txt")
expected_output=
if [ -n "$assembler" ]; then
  printf '.code main\n push.s "the game speaks"\n conv.s.v\n call.i show_debug_message 1\n popz.v\n exit.i\n' \
    > "$work/game.asm"
  "$assembler" "$work/game.asm" "$work/game.win"
  arguments+=(-game "$work/game.win")
  expected_output="the game speaks"
fi
"$program" "${arguments[@]}" > "$work/log.txt" 2>&1 &
pid=$!
window=
while [ -z "$window" ] && running "$pid"; do
  window=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | head -n 1 || true)
  [ -n "$window" ] || sleep 0.2
done
[ -n "$window" ] || { echo "$name ended without showing a window"; cat "$work/log.txt"; exit 1; }

# The icon as numbers: width, height, then one ARGB word per pixel.
read -r -a words < <(xprop -id "$window" -notype -f _NET_WM_ICON 32c ' $0+\n' _NET_WM_ICON | tr -d ',' | cut -d' ' -f2-)
if [ "${#words[@]}" -lt 2 ] || [ "${words[0]}" != 32 ] || [ "${words[1]}" != 32 ]; then
  echo "$name's window carries no 32 x 32 icon: ${words[*]:0:2}"
  exit 1
fi
{
  echo "# ImageMagick pixel enumeration: 32,32,255,srgba"
  for ((i = 0; i < 32 * 32; i++)); do
    w=${words[i + 2]}
    echo "$((i % 32)),$((i / 32)): ($(((w >> 16) & 255)),$(((w >> 8) & 255)),$((w & 255)),$(((w >> 24) & 255)))"
  done
} > "$work/icon.txt"
convert "$work/icon.txt" "$out/${name}_window_icon.png"
differing=$(compare -metric AE "$expected" "$out/${name}_window_icon.png" null: 2>&1 || true)
if [ "$differing" != 0 ]; then
  echo "$name's window icon differs from $expected in $differing pixels: $out/${name}_window_icon.png"
  exit 1
fi
echo "$name's window carries its icon: $out/${name}_window_icon.png"

# The output file is written line by line (and made by the first one); the
# game's line comes with its first room, after the window.
if [ -n "$expected_output" ]; then
  until grep -qx "$expected_output" "$work/output.txt" 2> /dev/null; do
    running "$pid" || break
    sleep 0.1
  done
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
  echo "$name ended with status $status"
  cat "$work/log.txt"
  exit 1
fi
if [ -n "$expected_output" ]; then
  printf '%s\n' "$expected_output" | cmp -s - "$work/output.txt" || {
    echo "the output file holds more than the game's line:"
    cat "$work/output.txt"
    exit 1
  }
elif [ -f "$work/output.txt" ] && grep -q "Unable to load" "$work/output.txt"; then
  echo "the output file holds the runner's notes:"
  cat "$work/output.txt"
  exit 1
fi
