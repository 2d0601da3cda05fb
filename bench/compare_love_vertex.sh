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

fps() { sed -E 's/.* ([0-9.]+) fps$/\1/'; }
ratios=()
for round in $(seq "$PAIRS"); do
  engine=$("$BUILD_DIR/bench/VertexBuffer_bench" | tail -n 1)
  peer=$(love bench/love_vertex 2>/dev/null | grep '^love:' | tail -n 1)
  echo "round $round: $engine | $peer"
  ratios+=("$(awk -v a="$(echo "$engine" | fps)" -v b="$(echo "$peer" | fps)" 'BEGIN { printf "%.3f", a / b }')")
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '
  { r[NR] = $1 }
  END {
    median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "frozen vertex buffer: x LOVE min %.2f, median %.2f, max %.2f (%d rounds)\n", r[1], median, r[NR], NR
  }'
