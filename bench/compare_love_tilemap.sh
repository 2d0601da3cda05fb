#!/usr/bin/env bash
# Runs the tilemap scene (a 256 x 256-cell map of 16 x 16 tiles seen through a
# 640 x 480 view that scrolls every frame, 200 frames) in the engine, drawn as
# a tilemap element, and in LOVE 11, drawn through a SpriteBatch; both sides
# draw only the cells in view, each frame, on the offscreen video driver. The two run in turn for PAIRS rounds; each round
# gives the ratio of the engine's frame rate to LOVE's, and the script prints
# the minimum, median and maximum of those ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/Tilemap_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

run_engine() { "$BUILD_DIR/bench/Tilemap_bench"; }
run_peer() { love bench/love_tilemap; }
compare_fps_pairs "tilemap"
