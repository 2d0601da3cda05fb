# Sourced by the side-by-side scripts against Lua 5.4. The sourcing script
# defines engine_run and lua_run, each printing "<key> <measure>" lines with
# the same keys.

ensure_lua() {
  if ! command -v lua5.4 >/dev/null 2>&1; then
    echo "lua5.4 is missing (scripts/deps installs it)" >&2
    exit 1
  fi
}

# Runs the two sides in turn for PAIRS pairs and prints one line a pair and
# key: "<key> <pair> <engine> <lua> <ratio>". With "time" the measures are
# times and the ratio is engine / Lua; with "rate-from-time" they are times
# per item and the ratio is the engine's items per second over Lua's.
lua_pairs() {
  local kind="$1" pair engine peer
  for pair in $(seq "$PAIRS"); do
    engine=$(engine_run)
    peer=$(lua_run)
    join <(sort <<<"$engine") <(sort <<<"$peer") |
      awk -v pair="$pair" -v kind="$kind" '{
        printf "%s %d %.3f %.3f %.4f\n", $1, pair, $2, $3, kind == "time" ? $2 / $3 : $3 / $2 }'
  done
}

# Reads lua_pairs' lines and prints, for the key, the medians of both sides'
# measures (divided by the scale) and the min / median / max of the ratios.
lua_summary() {
  grep "^$1 " | awk -v key="$1" -v scale="${2:-1}" '
    { e[NR] = $3; l[NR] = $4; q[NR] = $5 }
    function sort(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    }
    function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END {
      n = NR; sort(e, n); sort(l, n); sort(q, n)
      printf "%-16s %12.2f %22.2f %16.2f / %.2f / %.2f x Lua\n", key, median(e, n) / scale, median(l, n) / scale, q[1], median(q, n), q[n]
    }'
}
