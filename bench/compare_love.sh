#!/usr/bin/env bash
# Runs the sprite scene (rotated, alpha-blended 32 x 32 sprites at 640 x 480)
# in the engine and in LOVE 11.4, both on the offscreen video driver, at
# 1,000, 10,000 and 50,000 sprites a frame (SIZES). At each size the two run
# in turn for PAIRS rounds; each round gives the ratio of the engine's frame
# rate to LOVE's, and the script prints the minimum, median and maximum of
# those ratios with the load average before the size's first round. Both
# sides draw one frame outside the timing, never sleep between frames and
# stop the clock once the last frame has been read back from the GPU.
# LOVE is installed on demand (Debian package "love").
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
SIZES="${SIZES:-1000 10000 50000}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/SpriteQuads_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

for sprites in $SIZES; do
  # About two million sprites a run: 200 frames up to 10,000 sprites, fewer above.
  frames=$(( sprites > 10000 ? 2000000 / sprites : 200 ))
  run_engine() { "$BUILD_DIR/bench/SpriteQuads_bench" --sprites "$sprites" --frames "$frames" 2>/dev/null; }
  run_peer() { SPRITE_COUNT="$sprites" SPRITE_FRAMES="$frames" love bench/love; }
  echo "load average:$(uptime | sed 's/.*load average://')"
  compare_fps_pairs "$sprites sprites"
done
