#!/usr/bin/env bash
# Times four programs on the bytecode interpreter (bench/Interpreter_bench.cpp:
# assembled by the data-file writer, read through the runner's loading, run
# by the machine) and the same algorithms in Lua 5.4 (bench/lua/interpreter.lua):
# recursive fib(30), a nested loop summing a 1000 x 1000 array of reals, a text
# built from 100,000 pieces, 1,000,000 calls of a two-argument script. Both
# sides run each program once untimed, then time it for at least half a second
# (mean per run). Both sides count processor time (Lua's os.clock, the
# benchmark's cpu_time), so time lost to other programs on a busy machine
# counts on neither side. The sides alternate for PAIRS pairs; each pair gives the
# ratio of times (engine / Lua, below 1 is faster than Lua), reported as
# min / median / max per program.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"

source bench/lua_setup.sh
ensure_lua
if [ ! -x "$BUILD_DIR/bench/Interpreter_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release BUILD_TARGET=Interpreter_bench scripts/build >/dev/null
fi

# "<program> <mean processor ns per run>" from the benchmark's JSON (times in ms).
engine_run() {
  "$BUILD_DIR/bench/Interpreter_bench" --benchmark_filter='BM_(Fib30|ArraySum|StringBuild|ScriptCalls)$' \
      --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '
      /"name": "BM_/ { name = $3 }
      /"cpu_time"/ { printf "%s %.0f\n", name, $3 * 1e6 }' |
    sed -e 's/^BM_Fib30 /fib30 /' -e 's/^BM_ArraySum /array_sum /' \
        -e 's/^BM_StringBuild /string_build /' -e 's/^BM_ScriptCalls /script_calls /'
}
lua_run() { lua5.4 bench/lua/interpreter.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
lua_pairs time >"$ratios"

echo "program          engine ms/run (median)  Lua ms/run (median)  time ratio min / median / max ($PAIRS pairs)"
for key in fib30 array_sum string_build script_calls; do
  lua_summary "$key" 1e6 <"$ratios"
done
