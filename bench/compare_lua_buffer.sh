#!/usr/bin/env bash
# Writes and reads 10,000,000 values (u8, s32 and f64 in turn) through the
# engine's buffer_write and buffer_read (bench/Buffer_bench.cpp) and packs and
# unpacks the same values with Lua 5.4's string.pack and string.unpack
# (bench/lua/buffer_pack.lua). The two sides alternate for PAIRS pairs; each
# pair gives the ratio of values per second (engine / Lua), reported as
# min / median / max per direction.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"

if ! command -v lua5.4 >/dev/null 2>&1; then
  echo "lua5.4 is missing (scripts/deps installs it)" >&2
  exit 1
fi
if [ ! -x "$BUILD_DIR/bench/Buffer_bench" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release scripts/build >/dev/null
fi

engine_run() {
  "$BUILD_DIR/bench/Buffer_bench" --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '/"write_ns_per_value"/ { print "write", $3 } /"read_ns_per_value"/ { print "read", $3 }'
}
lua_run() { lua5.4 bench/lua/buffer_pack.lua; }

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
for pair in $(seq "$PAIRS"); do
  engine=$(engine_run)
  peer=$(lua_run)
  # Values per second engine / Lua = Lua's ns per value / the engine's.
  join <(sort <<<"$engine") <(sort <<<"$peer") |
    awk -v pair="$pair" '{ printf "%s %d %.3f %.3f %.3f\n", $1, pair, $2, $3, $3 / $2 }' >>"$ratios"
done

echo "direction  engine ns/value (median)  Lua ns/value (median)  ratio min / median / max ($PAIRS pairs)"
for direction in write read; do
  grep "^$direction " "$ratios" | awk -v r="$direction" '
    { e[NR] = $3; l[NR] = $4; q[NR] = $5 }
    function sort(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    }
    function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END {
      n = NR; sort(e, n); sort(l, n); sort(q, n)
      printf "%-10s %14.2f %24.2f %16.2f / %.2f / %.2f x Lua\n", r, median(e, n), median(l, n), q[1], median(q, n), q[n]
    }'
done
