#!/usr/bin/env bash
# Times 1,000,000 calls each of sin, irandom, string_copy and point_direction
# through the engine's built-in call bridge (bench/ScriptLibrary_bench.cpp)
# and the same calls in Lua 5.4 (math.sin, math.random, string.sub,
# math.atan; bench/lua/builtins.lua). The two sides alternate for PAIRS pairs;
# each pair gives the ratio of calls per second (engine / Lua), reported as
# min / median / max per routine.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-7}"

source bench/lua_setup.sh
ensure_lua
if [ ! -x "$BUILD_DIR/bench/ScriptLibrary_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

engine_run() {
  "$BUILD_DIR/bench/ScriptLibrary_bench" --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '
      /"name": "BM_/ { split($3, parts, "/"); name = parts[1] }
      /"ns_per_call"/ { print name, $3 }' |
    sed -e 's/^BM_Sin /sin /' -e 's/^BM_IRandom /irandom /' \
        -e 's/^BM_StringCopy /string_copy /' -e 's/^BM_PointDirection /point_direction /'
}
lua_run() { lua5.4 bench/lua/builtins.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
lua_pairs rate-from-time >"$ratios"

echo "routine          engine ns/call (median)  Lua ns/call (median)  ratio min / median / max ($PAIRS pairs)"
for key in sin irandom string_copy point_direction; do
  lua_summary "$key" <"$ratios"
done
