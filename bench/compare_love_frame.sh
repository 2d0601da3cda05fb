#!/usr/bin/env bash
# Runs the empty frame (clear a 640 x 480 window to black and present it,
# nothing drawn) as a bytecode game played by loomwright-runner and in LOVE
# 11, both without vertical sync on the offscreen video driver: FRAMES timed
# frames after WARMUP untimed ones. The two run in turn for PAIRS rounds;
# each round checks that both sides counted FRAMES frames and gives the
# ratio of the engine's frame rate to LOVE's; the script prints the minimum,
# median and maximum of those ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
FRAMES="${FRAMES:-600}"
WARMUP="${WARMUP:-30}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/EmptyFrame_bench" ] || [ ! -x "$BUILD_DIR/loomwright-runner" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

# Each side's line must name the frames asked for, or the round compares unequal work.
counted() {
  local line
  line=$("$@")
  echo "$line"
  if ! echo "$line" | grep -q ": $FRAMES frames in "; then
    echo "expected $FRAMES frames: $line" >&2
    exit 1
  fi
}
run_engine() { counted "$BUILD_DIR/bench/EmptyFrame_bench" --frames "$FRAMES" --warmup "$WARMUP"; }
run_peer() { FRAME_COUNT="$FRAMES" FRAME_WARMUP="$WARMUP" counted love bench/love_frame 2>/dev/null | grep '^love:'; }
compare_fps_pairs "empty frame"
