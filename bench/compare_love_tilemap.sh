#!/usr/bin/env bash
# Runs the tilemap scene (a 256 x 256-cell map of 16 x 16 tiles seen through a
# 640 x 480 view that scrolls every frame, 200 frames) in the engine, drawn as
# a tilemap element, and in LOVE 11, drawn through a SpriteBatch, both on the
# offscreen video driver. The two run in turn for PAIRS rounds; each round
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

fps() { sed -E 's/.* ([0-9.]+) fps$/\1/'; }
ratios=()
for round in $(seq "$PAIRS"); do
  engine=$("$BUILD_DIR/bench/Tilemap_bench" | tail -n 1)
  peer=$(love bench/love_tilemap 2>/dev/null | grep '^love:' | tail -n 1)
  echo "round $round: $engine | $peer"
  ratios+=("$(awk -v a="$(echo "$engine" | fps)" -v b="$(echo "$peer" | fps)" 'BEGIN { printf "%.3f", a / b }')")
done
ratio_summary "tilemap" "${ratios[@]}"
