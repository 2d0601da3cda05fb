#!/usr/bin/env bash
# Times the classic programs of bench/classic/ on the bytecode interpreter and
# on Lua 5.4. Each program is one Lua source: Lua runs it as it is, and
# bench/classic_compile.lua translates it to the bytecode assembler's text,
# which loomwright-asm makes into a data file that loomwright-runner plays
# headless. The printed result must match <program>.expected on both sides.
# Each program is timed in each form of FORMS: "plain", as our compiler
# writes it, and "general", in the forms another compiler may write
# (classic_compile.lua --general); a general form's line is named
# <program>/general, and each form is paired with its own runs of Lua.
#
# A side's time for a program is processor time (user + system), taken over
# a process that runs the program 1 + RUNS times less one that runs it once
# (CLASSIC_RUNS in the environment), so start-up, loading and the first,
# warm-up run are left out alike on both sides. Each side runs pinned to one
# CPU, by default the same one (CPU): on a loaded machine the processor time
# of the same work differs from CPU to CPU by up to half. The sides
# alternate, the first side changing from pair to pair, for PAIRS pairs; each
# pair gives the ratio of times (engine / Lua, below 1 is faster than Lua),
# reported as min / median / max per program, with the geometric mean of the
# programs' medians and the min / median / max of the pairs' geometric means.
# Each pair runs both sides with an environment padded to its own length (up
# to 4 KiB), which moves the processes' stacks: a memory-bound program's time
# changes by up to a quarter with where its stack lies, so the pairs sample
# several positions instead of repeating one.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-5}"
RUNS="${RUNS:-3}"
CPU="${CPU:-1}"
ENGINE_CPU="${ENGINE_CPU:-$CPU}"
LUA_CPU="${LUA_CPU:-$CPU}"
PROGRAMS="${PROGRAMS:-binarytrees fannkuch mandelbrot nbody queens richards sieve matrixnorm strings
  sieveup sievedown fill2m fill10m floatmath textsearch eigennorm fasta knucleotide deltablue jsontree floodfill}"
FORMS="${FORMS:-plain general}"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

source bench/lua_setup.sh
ensure_lua
for target in loomwright-runner loomwright-asm; do
  if [ ! -x "$BUILD_DIR/$target" ]; then
    BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release BUILD_TARGET=$target scripts/build >/dev/null
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The timed items: each program in each form.
items=""
for p in $PROGRAMS; do
  for form in $FORMS; do
    item="$p"
    flag=""
    if [ "$form" = general ]; then
      item="$p/general"
      flag="--general"
    fi
    mkdir -p "$work/$p"
    lua5.4 bench/classic_compile.lua $flag "bench/classic/$p.lua" >"$work/$item.asm"
    "$BUILD_DIR/loomwright-asm" "$work/$item.asm" "$work/$item.win"
    items="$items $item"
  done
done

# The processor seconds of the command; its printed result (the lines that
# are not the runner's notes) is left in $work/printed.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S' times
  times=$( { time "$@" >"$work/stdout" 2>/dev/null; } 2>&1 )
  awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}

# Runs one side of an item (a program in a form) `count` times: its
# processor seconds. A wrong result ends the comparison.
run_side() {
  local side="$1" item="$2" count="$3" seconds p="${2%/general}"
  if [ "$side" = engine ]; then
    rm -f "$work/output" # the runner appends to it
    seconds=$(cpu_seconds env LAYOUT_PADDING="$padding" CLASSIC_RUNS="$count" taskset -c "$ENGINE_CPU" \
      "$BUILD_DIR/loomwright-runner" -headless -game "$work/$item.win" -output "$work/output")
    grep -v '^Unable to load' "$work/output" >"$work/printed" || true
  else
    seconds=$(cpu_seconds env LAYOUT_PADDING="$padding" CLASSIC_RUNS="$count" taskset -c "$LUA_CPU" \
      lua5.4 "bench/classic/$p.lua")
    cp "$work/stdout" "$work/printed"
  fi
  if ! cmp -s "$work/printed" "bench/classic/$p.expected"; then
    echo "$item on the $side side printed $(head -c 200 "$work/printed"), not $(cat "bench/classic/$p.expected")" >&2
    kill -TERM $$
  fi
  echo "$seconds"
}

# The processor milliseconds of RUNS timed runs of the program on a side.
timed_ms() {
  local once more
  once=$(run_side "$1" "$2" 1)
  more=$(run_side "$1" "$2" $((RUNS + 1)))
  awk -v once="$once" -v more="$more" -v runs="$RUNS" 'BEGIN { printf "%.1f\n", (more - once) * 1000 / runs }'
}

ratios="$work/ratios"
for pair in $(seq "$PAIRS"); do
  padding=$(printf '%*s' $((1 + (pair - 1) * 1237 % 4000)) '' | tr ' ' x)
  for p in $items; do
    if [ $((pair % 2)) -eq 1 ]; then
      engine=$(timed_ms engine "$p")
      lua=$(timed_ms lua "$p")
    else
      lua=$(timed_ms lua "$p")
      engine=$(timed_ms engine "$p")
    fi
    awk -v p="$p" -v pair="$pair" -v e="$engine" -v l="$lua" \
      'BEGIN { printf "%s %d %.1f %.1f %.4f\n", p, pair, e, l, e / l }' >>"$ratios"
  done
done

echo "program          engine ms/run (median)  Lua ms/run (median)  time ratio min / median / max ($PAIRS pairs of $RUNS runs)"
for p in $items; do
  lua_summary "$p" <"$ratios"
done | tee "$work/summary"
# Geometric means for each form: of the programs' medians, and of each pair's ratios.
for form in $FORMS; do
  if [ "$form" = general ]; then pick='/\/general /'; else pick='!/\/general /'; fi
  awk "$pick"' { gsub(/ x Lua/, ""); n++; s += log($(NF - 2)) }
    END { printf "%s form: geometric mean of the medians %.2f x Lua\n", form, exp(s / n) }' form="$form" "$work/summary"
  awk "$pick"' { s[$2] += log($5); n[$2]++ }
    END {
      for (p in s) g[++k] = exp(s[p] / n[p])
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (g[j] < g[i]) { t = g[i]; g[i] = g[j]; g[j] = t }
      m = k % 2 ? g[(k + 1) / 2] : (g[k / 2] + g[k / 2 + 1]) / 2
      printf "%s form: geometric mean per pair min / median / max %.2f / %.2f / %.2f x Lua\n", form, g[1], m, g[k]
    }' form="$form" "$ratios"
done
