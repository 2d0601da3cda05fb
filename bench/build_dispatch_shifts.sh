#!/usr/bin/env bash
# Builds the runner of one revision four times, its fast loop's code moved by
# 0, 16, 32 and 48 bytes within its 64-byte lines, for timing a change to the
# interpreter at every placement of its code:
#   bench/build_dispatch_shifts.sh REVISION OUTDIR
# REVISION is a commit (or "." for the working tree as it is); OUTDIR gets
# shift-0 ... shift-48, each with loomwright-runner and loomwright-asm.
# bench/compare_classic_builds.sh takes two such directories and spreads the
# four placements over its stack positions: a program's time moves by up to a
# fifth with where the loop's branches fall within lines, so one build of each
# side can show a change as faster or slower by luck.
set -euo pipefail
cd "$(dirname "$0")/.."
REVISION="$1"
OUT="$(mkdir -p "$2" && cd "$2" && pwd)"

source=.
if [ "$REVISION" != . ]; then
  repository=$(pwd)
  source=$(mktemp -d)
  trap 'git -C "$repository" worktree remove --force "$source"' EXIT
  git worktree add --detach --quiet "$source" "$REVISION"
fi
cd "$source"
for shift in 0 16 32 48; do
  build="build-shift-$shift"
  BUILD_DIR="$build" BUILD_TYPE=Release BUILD_TARGET=loomwright-runner \
    scripts/build -DLW_DISPATCH_SHIFT="$shift" >/dev/null
  BUILD_DIR="$build" BUILD_TARGET=loomwright-asm scripts/build >/dev/null
  mkdir -p "$OUT/shift-$shift"
  cp "$build/loomwright-runner" "$build/loomwright-asm" "$OUT/shift-$shift/"
done
echo "$OUT: shift-0 shift-16 shift-32 shift-48"
