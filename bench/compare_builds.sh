#!/usr/bin/env bash
# Times one benchmark program of two builds side by side: the program named
# by $1 (e.g. GamePlayField_bench) from build folder $2 (before) and from $3
# (after), alternating which side runs first, for PAIRS pairs, each pinned to
# CPU. Each pair gives every benchmark's ratio of processor times
# (after / before, below 1 is faster); the report is min / median / max of
# those ratios per benchmark. Arguments past $3 go to both programs (e.g.
# --benchmark_filter=...). Both sides must report the same benchmarks.
set -euo pipefail
program="$1"; before="$2/bench/$program"; after="$3/bench/$program"; shift 3
PAIRS="${PAIRS:-5}"
CPU="${CPU:-1}"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
for side in "$before" "$after"; do [ -x "$side" ] || { echo "no program $side" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One run's "name cpu_time" lines, read from the JSON report (what the
# program prints itself goes to /dev/null).
run() {
  taskset -c "$CPU" "$1" --benchmark_out="$2.json" --benchmark_out_format=json "${@:3}" > /dev/null 2>&1
  awk -F'"' '/^ *"name": / { name = $4 } /^ *"cpu_time": / { sub(/.*: /, ""); sub(/,$/, ""); print name, $0 }' \
    "$2.json" > "$2"
}
for pair in $(seq 1 "$PAIRS"); do
  if (( pair % 2 )); then run "$before" "$work/b$pair" "$@"; run "$after" "$work/a$pair" "$@"
  else run "$after" "$work/a$pair" "$@"; run "$before" "$work/b$pair" "$@"; fi
  if ! diff <(cut -d' ' -f1 "$work/b$pair") <(cut -d' ' -f1 "$work/a$pair") > /dev/null; then
    echo "the two builds report different benchmarks" >&2; exit 1
  fi
  paste -d' ' "$work/b$pair" "$work/a$pair" | awk '{ print $1, $4 / $2 }' >> "$work/ratios"
done
echo "after / before, processor time, $PAIRS pairs: min / median / max"
sort -k1,1 -k2,2g "$work/ratios" | awk '
  { name[NR] = $1; value[NR] = $2 }
  END {
    for (i = 1; i <= NR; ) {
      j = i; while (j <= NR && name[j] == name[i]) ++j
      n = j - i; mid = i + int((n - 1) / 2)
      median = (n % 2) ? value[mid] : (value[mid] + value[mid + 1]) / 2
      printf "%-60s %.3f / %.3f / %.3f\n", name[i], value[i], median, value[j - 1]
      i = j
    }
  }'
