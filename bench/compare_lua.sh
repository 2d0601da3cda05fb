#!/usr/bin/env bash
# Times four programs on the bytecode interpreter (bench/Interpreter_bench.cpp:
# assembled by the data-file writer, read through the runner's loading, run
# by the machine) and the same algorithms in Lua 5.4 (bench/lua/interpreter.lua):
# recursive fib(30), a nested loop summing a 1000 x 1000 array of reals, a text
# built from 100,000 pieces, 1,000,000 calls of a two-argument script. Both
# sides run each program once untimed, then time it for at least half a second
# (mean per run). The sides alternate for PAIRS pairs; each pair gives the
# ratio of times (engine / Lua, below 1 is faster than Lua), reported as
# min / median / max per program.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"

if ! command -v lua5.4 >/dev/null 2>&1; then
  echo "lua5.4 is missing (scripts/deps installs it)" >&2
  exit 1
fi
if [ ! -x "$BUILD_DIR/bench/Interpreter_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release BUILD_TARGET=Interpreter_bench scripts/build >/dev/null
fi

# "<program> <mean ns per run>" from the benchmark's JSON (times in ms).
engine_run() {
  "$BUILD_DIR/bench/Interpreter_bench" --benchmark_filter='BM_(Fib30|ArraySum|StringBuild|ScriptCalls)$' \
      --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '
      /"name": "BM_/ { name = $3 }
      /"real_time"/ { printf "%s %.0f\n", name, $3 * 1e6 }' |
    sed -e 's/^BM_Fib30 /fib30 /' -e 's/^BM_ArraySum /array_sum /' \
        -e 's/^BM_StringBuild /string_build /' -e 's/^BM_ScriptCalls /script_calls /'
}
lua_run() { lua5.4 bench/lua/interpreter.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
for pair in $(seq "$PAIRS"); do
  engine=$(engine_run)
  peer=$(lua_run)
  join <(sort <<<"$engine") <(sort <<<"$peer") |
    awk -v pair="$pair" '{ printf "%s %d %.0f %.0f %.4f\n", $1, pair, $2, $3, $2 / $3 }' >>"$ratios"
done

echo "program        engine ms/run (median)  Lua ms/run (median)  time ratio min / median / max ($PAIRS pairs)"
for program in fib30 array_sum string_build script_calls; do
  grep "^$program " "$ratios" | awk -v p="$program" '
    { e[NR] = $3; l[NR] = $4; q[NR] = $5 }
    function sort(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    }
    function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END {
      n = NR; sort(e, n); sort(l, n); sort(q, n)
      printf "%-14s %12.2f %22.2f %18.2f / %.2f / %.2f x Lua\n", p, median(e, n) / 1e6, median(l, n) / 1e6, q[1], median(q, n), q[n]
    }'
done
