#!/usr/bin/env bash
# Runs the particle scene (100,000 live particles updated and drawn a frame at
# 640 x 480, the same disk image; FRAMES frames, 60 by default) in the engine and with LOVE
# 11's ParticleSystem, both on the offscreen video driver. The two run in
# turn for PAIRS rounds; each round gives the ratio of the engine's frame
# rate to LOVE's, and the script prints the minimum, median and maximum of
# those ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
FRAMES="${FRAMES:-60}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/Particles_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

run_engine() { "$BUILD_DIR/bench/Particles_bench" --frames "$FRAMES"; }
run_peer() { PARTICLE_FRAMES="$FRAMES" love bench/love_particles; }
compare_fps_pairs "particles"
