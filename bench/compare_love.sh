#!/usr/bin/env bash
# Runs the sprite scene (10,000 rotated, alpha-blended 32 x 32 sprites a
# frame at 640 x 480 for 200 frames) in the engine and in LOVE 11.4, both on
# the offscreen video driver, and prints both frame rates and their ratio.
# LOVE is installed on demand (Debian package "love").
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/SpriteQuads_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

# Three alternating runs of each; the best run of each counts, since other
# work on the machine only ever slows a run down.
RUNS="${RUNS:-3}"
fps() { sed -E 's/.* ([0-9.]+) fps$/\1/'; }
best_engine=0 best_peer=0 engine="" peer=""
for _ in $(seq "$RUNS"); do
  line=$("$BUILD_DIR/bench/SpriteQuads_bench" | tail -n 1)
  if awk -v a="$(echo "$line" | fps)" -v b="$best_engine" 'BEGIN { exit !(a > b) }'; then
    best_engine=$(echo "$line" | fps) engine="$line"
  fi
  line=$(love bench/love 2>/dev/null | grep '^love:' | tail -n 1)
  if awk -v a="$(echo "$line" | fps)" -v b="$best_peer" 'BEGIN { exit !(a > b) }'; then
    best_peer=$(echo "$line" | fps) peer="$line"
  fi
done
echo "$engine"
echo "$peer"
awk -v a="$best_engine" -v b="$best_peer" 'BEGIN { if (b > 0) printf "ratio: %.2f x LOVE (best of %d runs each)\n", a / b, '"$RUNS"' }'
