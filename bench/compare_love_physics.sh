#!/usr/bin/env bash
# Runs the physics scene (1,500 boxes in a walled container; STEPS timed
# steps after WARMUP untimed ones, each step presenting a 640 x 480 frame) as
# a bytecode game played by loomwright-runner and with LOVE 11's
# love.physics driven by Lua, both Box2D underneath, on the offscreen video
# driver. The two run in turn for PAIRS rounds; each round prints both
# sides' work (contacts and the boxes' mean place, which must agree within a
# few per cent) and gives the ratio of the engine's steps a second to
# LOVE's; the script prints the minimum, median and maximum of those ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
STEPS="${STEPS:-600}"
WARMUP="${WARMUP:-30}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/Physics_bench" ] || [ ! -x "$BUILD_DIR/loomwright-runner" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

run_engine() { "$BUILD_DIR/bench/Physics_bench" --steps "$STEPS" --warmup "$WARMUP"; }
run_peer() { PHYSICS_STEPS="$STEPS" PHYSICS_WARMUP="$WARMUP" love bench/love_physics; }
compare_fps_pairs "physics"
