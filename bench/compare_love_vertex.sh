#!/usr/bin/env bash
# Runs the vertex-buffer scene (1,000,000 small textured triangles a frame
# from one frozen vertex buffer, at 640 x 480 for 5 frames) in the engine
# and in LOVE 11 (the same triangles from a static Mesh), both on the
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
if [ ! -x "$BUILD_DIR/bench/VertexBuffer_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

run_engine() { "$BUILD_DIR/bench/VertexBuffer_bench"; }
run_peer() { love bench/love_vertex; }
compare_fps_pairs "frozen vertex buffer"
