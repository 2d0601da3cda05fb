#!/usr/bin/env bash
# The profiler's cost on the whole step of bench/Step_bench.cpp (10,000
# instances, each running its step event through a code-unit marker site):
# BM_WholeStepProfiler/1 (recording) against BM_WholeStepProfiler/0 (off).
# With BASELINE naming another build's Step_bench (one without the markers),
# also BM_WholeStep of this build against the same benchmark of that one:
# the cost of the marker sites while the profiler is off. Each side runs
# its benchmark once untimed, then the sides alternate for PAIRS pairs (mean
# processor time per step of each run); prints min / median / max of the
# paired ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
PAIRS="${PAIRS:-7}"
BENCH="$BUILD_DIR/bench/Step_bench"
if [ ! -x "$BENCH" ]; then
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release BUILD_TARGET=Step_bench scripts/build >/dev/null
fi

# Mean processor microseconds per step of one run of a benchmark.
step_time() {
  "$1" --benchmark_filter="^$2\$" --benchmark_min_time=0.5 --benchmark_format=json 2>/dev/null |
    awk -F'[":, ]+' '/"cpu_time"/ { print $3; exit }'
}

# Alternates "<program> <benchmark>" pairs; prints the paired ratios a / b.
pairs() {
  step_time $1 >/dev/null
  step_time $2 >/dev/null
  for _ in $(seq "$PAIRS"); do
    a=$(step_time $1)
    b=$(step_time $2)
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f %.1f %.1f\n", a / b, a, b }'
  done
}

summary() {
  sort -n | awk -v name="$1" '
    { r[NR] = $1; a[NR] = $2; b[NR] = $3 }
    END { m = int((NR + 1) / 2)
          printf "%s: min %.3f median %.3f max %.3f over %d pairs (median pair %.1f / %.1f us a step)\n",
                 name, r[1], r[m], r[NR], NR, a[m], b[m] }'
}

pairs "$BENCH BM_WholeStepProfiler/1" "$BENCH BM_WholeStepProfiler/0" | summary "profiler recording / off"
if [ -n "${BASELINE:-}" ]; then
  pairs "$BENCH BM_WholeStep" "$BASELINE BM_WholeStep" | summary "markers off / no markers ($BASELINE)"
fi
