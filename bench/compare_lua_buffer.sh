#!/usr/bin/env bash
# Writes and reads 10,000,000 values (u8, s32 and f64 in turn) through the
# engine's buffer_write and buffer_read called from an assembled bytecode loop
# on the interpreter (BM_BufferWriteReadBytecode in bench/Buffer_bench.cpp),
# and packs and unpacks the same types with Lua 5.4's string.pack and
# string.unpack (bench/lua/buffer_pack.lua): script against script, each side
# after a warm-up of the whole count. The two sides alternate for PAIRS pairs; each
# pair gives the ratio of values per second (engine / Lua), reported as
# min / median / max per direction.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"

source bench/lua_setup.sh
ensure_lua
if [ ! -x "$BUILD_DIR/bench/Buffer_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

engine_run() {
  "$BUILD_DIR/bench/Buffer_bench" --benchmark_filter=BM_BufferWriteReadBytecode --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '/"bytecode_write_ns_per_value"/ { print "write", $3 } /"bytecode_read_ns_per_value"/ { print "read", $3 }'
}
lua_run() { lua5.4 bench/lua/buffer_pack.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
lua_pairs rate-from-time >"$ratios"

echo "direction        engine ns/value (median)  Lua ns/value (median)  ratio min / median / max ($PAIRS pairs)"
for key in write read; do
  lua_summary "$key" <"$ratios"
done
