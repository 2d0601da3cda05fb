#!/usr/bin/env bash
# Start-up side by side: deep-drill-squad from launch to its first presented
# frame, and the resident memory then, against LOVE 11 starting an empty
# project (bench/startup/love_empty). Both run on the offscreen video driver
# and the null audio driver and are measured by the same preloaded library
# (bench/startup/FirstFrame.c), which ends each process at its first frame.
# One warm-up run of each, then PAIRS alternating pairs; prints min, median
# and max of the paired ratios (engine / LOVE) for time and memory.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-7}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/deep-drill-squad" ] || [ ! -f "$BUILD_DIR/bench/libFirstFrame.so" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi
SHIM="$(realpath "$BUILD_DIR/bench/libFirstFrame.so")"
GAME="$(realpath "$BUILD_DIR/deep-drill-squad")"
EMPTY="$(realpath bench/startup/love_empty)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Prints "<milliseconds> <resident kB>" for one start of the command.
start_once() {
  local t0 line
  t0=$(date +%s%N)
  line=$(cd "$WORK" && LD_PRELOAD="$SHIM" "$@" 2>/dev/null | grep '^first-frame-ns' || true)
  [ -n "$line" ] || { echo "no frame from: $*" >&2; exit 1; }
  awk -v t0="$t0" -v l="$line" 'BEGIN { split(l, f, " "); printf "%.1f %d\n", (f[2] - t0) / 1e6, f[4] }'
}

start_once "$GAME" >/dev/null
start_once love "$EMPTY" >/dev/null
results=()
for _ in $(seq "$PAIRS"); do
  read -r game_ms game_kb < <(start_once "$GAME")
  read -r love_ms love_kb < <(start_once love "$EMPTY")
  echo "deep-drill-squad ${game_ms} ms ${game_kb} kB | love ${love_ms} ms ${love_kb} kB"
  results+=("$game_ms $love_ms $game_kb $love_kb")
done
printf '%s\n' "${results[@]}" | awk '
  { t[NR] = $1 / $2; m[NR] = $3 / $4 }
  function report(name, a, n,    i, j, x) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
    printf "%s ratio (deep-drill-squad / LOVE): min %.2f median %.2f max %.2f over %d pairs\n", name, a[1], a[int((n + 1) / 2)], a[n], n
  }
  END { report("start-up time", t, NR); report("resident memory", m, NR) }'
