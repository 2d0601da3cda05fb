#!/usr/bin/env bash
# Times the classic programs of bench/classic/ on two builds of the runner,
# for telling whether a change to the interpreter made them faster:
#   bench/compare_classic_builds.sh OLD NEW [program ...]
# OLD and NEW are each a runner, or a directory made by
# bench/build_dispatch_shifts.sh holding one build per placement of the fast
# loop's code. A program's time moves by up to a quarter with where the
# process's stack lies (a memory-bound one most), which the length of its
# environment decides, and by up to a fifth with where the loop's branches
# fall within 64-byte lines. So each side runs each program at 12 stack
# positions spread over 4 KiB (an environment padded to 1 ... 3,818 bytes),
# the sides alternating at each position, and a side given as a directory
# uses its four builds in turn (each three times). The report gives each
# side's mean processor time (user + system, whole process, CLASSIC_RUNS
# runs, default 3) with its range, and the ratio of the means (new / old,
# below 1 is faster). Both sides run pinned to CPU (default 1). FORM=general
# times the programs in the forms another compiler may write
# (classic_compile.lua --general) instead of our compiler's.
set -euo pipefail
cd "$(dirname "$0")/.."
# The runners of a side: the one given, or the four builds of a directory.
runners_of() {
  if [ -d "$1" ]; then
    echo "$1"/shift-{0,16,32,48}/loomwright-runner
  else
    echo "$1"
  fi
}
read -r -a OLD <<<"$(runners_of "$1")"
read -r -a NEW <<<"$(runners_of "$2")"
shift 2
PROGRAMS="${*:-binarytrees fannkuch mandelbrot nbody queens richards sieve matrixnorm strings
  sieveup sievedown fill2m fill10m floatmath textsearch eigennorm fasta knucleotide deltablue jsontree floodfill}"
CPU="${CPU:-1}"
RUNS="${CLASSIC_RUNS:-3}"
FORM_FLAG=""
[ "${FORM:-plain}" = general ] && FORM_FLAG="--general"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The processor seconds of one run of the program on a runner, its
# environment padded to `length` bytes.
cpu_seconds() {
  local runner="$1" p="$2" length="$3" TIMEFORMAT='%3U %3S' times padding
  padding=$(printf '%*s' "$length" '' | tr ' ' x)
  times=$( { time env LAYOUT_PADDING="$padding" CLASSIC_RUNS="$RUNS" taskset -c "$CPU" "$runner" \
    -headless -game "$work/$p.win" -output "$work/output" >/dev/null 2>&1; } 2>&1)
  rm -f "$work/output"
  awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}

for p in $PROGRAMS; do
  lua5.4 bench/classic_compile.lua $FORM_FLAG "bench/classic/$p.lua" >"$work/$p.asm"
  "$(dirname "${OLD[0]}")/loomwright-asm" "$work/$p.asm" "$work/$p.win"
  times=""
  position=0
  for length in 1 348 695 1042 1389 1736 2083 2430 2777 3124 3471 3818; do
    old="${OLD[position % ${#OLD[@]}]}"
    new="${NEW[position % ${#NEW[@]}]}"
    times="$times $(cpu_seconds "$old" "$p" "$length") $(cpu_seconds "$new" "$p" "$length")"
    position=$((position + 1))
  done
  awk -v p="$p" '{
      for (i = 1; i <= NF; i += 2) { o += $i; n += $(i + 1); k++
        if (k == 1 || $i < omin) omin = $i; if ($i > omax) omax = $i
        if (k == 1 || $(i + 1) < nmin) nmin = $(i + 1); if ($(i + 1) > nmax) nmax = $(i + 1) }
      printf "%-12s old %.3f s [%.3f-%.3f]  new %.3f s [%.3f-%.3f]  new / old %.3f\n",
        p, o / k, omin, omax, n / k, nmin, nmax, n / o
    }' <<<"$times"
done
