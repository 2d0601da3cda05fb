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

if ! command -v lua5.4 >/dev/null 2>&1; then
  echo "lua5.4 is missing (scripts/deps installs it)" >&2
  exit 1
fi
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
for pair in $(seq "$PAIRS"); do
  engine=$(engine_run)
  peer=$(lua_run)
  # Calls per second engine / Lua = Lua's ns per call / the engine's.
  join <(sort <<<"$engine") <(sort <<<"$peer") |
    awk -v pair="$pair" '{ printf "%s %d %.3f %.3f %.3f\n", $1, pair, $2, $3, $3 / $2 }' >>"$ratios"
done

echo "routine          engine ns/call (median)  Lua ns/call (median)  ratio min / median / max ($PAIRS pairs)"
for routine in sin irandom string_copy point_direction; do
  grep "^$routine " "$ratios" | awk -v r="$routine" '
    { e[NR] = $3; l[NR] = $4; q[NR] = $5 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
      n = NR; me = median(e, n); ml = median(l, n); mq = median(q, n)
      printf "%-16s %10.2f %22.2f %14.2f / %.2f / %.2f x Lua\n", r, me, ml, q[1], mq, q[n]
    }'
done
