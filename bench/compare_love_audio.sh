#!/usr/bin/env bash
# CPU of the audio scene in the engine (bench/Audio_bench.cpp) and in LOVE
# 11.4 (bench/love_audio): looping WAV voices of one tone and 4 looping
# stereo Ogg streams, frames at 60 a second, the process's CPU time over
# SECONDS after a second of warm-up, both on OpenAL Soft's null device.
# LOVE plays at most 64 sources at once, so both sides play 60 WAV voices
# and 4 streams. The two sides alternate for PAIRS pairs; prints each run
# and the minimum, median and maximum of the per-pair ratios engine / LOVE
# (below 1: the engine uses less CPU).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
SECONDS_PER_RUN="${SECONDS_PER_RUN:-5}"
export ALSOFT_DRIVERS=null

source bench/love_setup.sh
ensure_love
if [ ! -x "$BUILD_DIR/bench/Audio_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

scene=$(mktemp -d)
trap 'rm -rf "$scene"' EXIT
cp bench/love_audio/*.lua "$scene/"
"$BUILD_DIR/bench/Audio_bench" --write-sounds "$scene"

percent() { sed -E 's/^[a-z]+: ([0-9.]+)%.*/\1/'; }
ratios=()
for pair in $(seq "$PAIRS"); do
  engine=$("$BUILD_DIR/bench/Audio_bench" --scene "$SECONDS_PER_RUN" --wav-voices 60 | tail -n 1)
  peer=$(AUDIO_SECONDS="$SECONDS_PER_RUN" WAV_VOICES=60 love "$scene" 2>/dev/null | grep '^love:' | tail -n 1)
  echo "pair $pair: $engine | $peer"
  ratios+=("$(awk -v a="$(echo "$engine" | percent)" -v b="$(echo "$peer" | percent)" 'BEGIN { printf "%.3f", a / b }')")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  printf "engine / LOVE CPU over %d pairs: min %.2f, median %.2f, max %.2f\n", NR, r[1], (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), r[NR] }'
