#!/usr/bin/env bash
# Fills an array upward, one element past its end at a time, to 1,000,
# 10,000, 100,000, 1,000,000 and 2,000,000 elements: on the bytecode
# interpreter (BM_ArrayGrow in bench/Interpreter_bench.cpp) and in Lua 5.4
# (bench/lua/array_grow.lua). Both sides run each size once untimed, then
# time it for at least half a second (mean processor time per run). The
# sides alternate for PAIRS pairs; each pair gives the ratio of times (engine
# / Lua), reported as min / median / max per size beside the median time per
# element of each side, which stays flat while the growth is linear.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"

source bench/lua_setup.sh
ensure_lua
if [ ! -x "$BUILD_DIR/bench/Interpreter_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release BUILD_TARGET=Interpreter_bench scripts/build >/dev/null
fi

# "grow_<count> <mean processor ns per run>" from the benchmark's JSON (times in ms).
engine_run() {
  "$BUILD_DIR/bench/Interpreter_bench" --benchmark_filter='BM_ArrayGrow/' --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '
      /"name": "BM_ArrayGrow\// { split($3, parts, "/"); name = "grow_" parts[2] }
      /"cpu_time"/ { printf "%s %.0f\n", name, $3 * 1e6 }'
}
lua_run() { lua5.4 bench/lua/array_grow.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
lua_pairs time >"$ratios"

echo "elements         engine ns/element (median)  Lua ns/element (median)  time ratio min / median / max ($PAIRS pairs)"
for count in 1000 10000 100000 1000000 2000000; do
  lua_summary "grow_$count" "$count" <"$ratios"
done
