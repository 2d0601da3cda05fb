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

fps() { sed -E 's/.* ([0-9.]+) fps$/\1/'; }
ratios=()
for round in $(seq "$PAIRS"); do
  engine=$("$BUILD_DIR/bench/Particles_bench" --frames "$FRAMES" | tail -n 1)
  peer=$(PARTICLE_FRAMES="$FRAMES" love bench/love_particles 2>/dev/null | grep '^love:' | tail -n 1)
  echo "round $round: $engine | $peer"
  ratios+=("$(awk -v a="$(echo "$engine" | fps)" -v b="$(echo "$peer" | fps)" 'BEGIN { printf "%.3f", a / b }')")
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '
  { r[NR] = $1 }
  END {
    median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "particles: x LOVE min %.2f, median %.2f, max %.2f (%d rounds)\n", r[1], median, r[NR], NR
  }'
