#!/usr/bin/env bash
# Runs the physics scene (2,000 boxes settling in a container; STEPS timed
# steps after WARMUP untimed ones) in the engine and with LOVE 11's
# love.physics, both Box2D underneath. The two run in turn for PAIRS rounds;
# each round gives the ratio of the engine's steps a second to LOVE's, and
# the script prints the minimum, median and maximum of those ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
STEPS="${STEPS:-300}"
WARMUP="${WARMUP:-30}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/Physics_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

run_engine() { "$BUILD_DIR/bench/Physics_bench" --steps "$STEPS" --warmup "$WARMUP"; }
run_peer() { PHYSICS_STEPS="$STEPS" PHYSICS_WARMUP="$WARMUP" love bench/love_physics; }
compare_fps_pairs "physics"
