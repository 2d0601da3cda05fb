#!/usr/bin/env bash
# Times 1,000,000 calls each of sin, irandom, string_copy and point_direction
# made by assembled bytecode loops on the interpreter (BM_BytecodeCalls in
# bench/ScriptLibrary_bench.cpp), script against script, and the same calls
# in Lua 5.4 (math.sin, math.random, string.sub, math.atan;
# bench/lua/builtins.lua). The two sides alternate for PAIRS pairs;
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
  "$BUILD_DIR/bench/ScriptLibrary_bench" --benchmark_filter=BM_BytecodeCalls --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '
      /"name": "BM_BytecodeCalls\// { split($3, parts, "/"); name = parts[2] }
      /"bytecode_ns_per_call"/ { print name, $3 }'
}
lua_run() { lua5.4 bench/lua/builtins.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
lua_pairs rate-from-time >"$ratios"

echo "routine          engine ns/call (median)  Lua ns/call (median)  ratio min / median / max ($PAIRS pairs)"
for key in sin irandom string_copy point_direction; do
  lua_summary "$key" <"$ratios"
done
