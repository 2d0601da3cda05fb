#!/usr/bin/env bash
# Runs the text scene (100 lines of 100 characters, 10,000 glyphs a frame, at
# 640 x 480 for 200 frames) in the engine, with a 12-point TrueType font added
# at run time and with the same face as a data-file font, and in LOVE 11
# printing the same lines with the same font file, all on the offscreen video
# driver. The three run in turn for PAIRS rounds; each round gives the ratio
# of each engine run's frame rate to LOVE's, and the script prints the
# minimum, median and maximum of those ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/Text_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

fps() { sed -E 's/.* ([0-9.]+) fps$/\1/'; }
truetype=() datafile=()
for round in $(seq "$PAIRS"); do
  tt=$("$BUILD_DIR/bench/Text_bench" | tail -n 1)
  peer=$(love bench/love_text 2>/dev/null | grep '^love:' | tail -n 1)
  df=$("$BUILD_DIR/bench/Text_bench" --datafile | tail -n 1)
  echo "round $round: $tt | $df | $peer"
  truetype+=("$(awk -v a="$(echo "$tt" | fps)" -v b="$(echo "$peer" | fps)" 'BEGIN { printf "%.3f", a / b }')")
  datafile+=("$(awk -v a="$(echo "$df" | fps)" -v b="$(echo "$peer" | fps)" 'BEGIN { printf "%.3f", a / b }')")
done

ratio_summary "TrueType font" "${truetype[@]}"
ratio_summary "data-file font" "${datafile[@]}"
