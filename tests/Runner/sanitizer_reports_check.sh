#!/usr/bin/env bash
# scripts/sanitizer-reports on a ctest log as the checked suite writes it
# (several tests at once, failed tests' output after their result line):
# the failed tests with an AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer report are named, once each; a failure without
# one, and the lines of the summary, are not.
set -uo pipefail
reports="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
cat > "$work/log" <<'LOG'
Test project /tmp/build-asan
          Start  12: Pool.Grows
          Start  13: Pool.Frees
          Start 140: Link.Drops
  1/6 Test  #13: Pool.Frees .......................***Failed    0.31 sec
Running main() from gtest_main.cc
[ RUN      ] Pool.Frees
=================================================================
==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000001114 at pc 0x55db4fa005e4
    #0 0x55db4fa005e3 in TestBody /src/tests/Pool_test.cpp:22
SUMMARY: AddressSanitizer: heap-use-after-free /src/tests/Pool_test.cpp:22 in TestBody
==4242==ABORTING
          Start 141: Link.Waits
  2/6 Test  #12: Pool.Grows .......................   Passed    0.52 sec
  3/6 Test #140: Link.Drops .......................***Failed    2.10 sec
[ RUN      ] Link.Drops
/src/tests/Link_test.cpp:80: Failure
Expected: (waited) < (5), actual: 6 vs 5
a timing window missed
[  FAILED  ] Link.Drops (2100 ms)
          Start 142: Run.Ends
  4/6 Test #141: Link.Waits .......................***Exception: SegFault  0.40 sec
/src/src/Link.cpp:12:7: runtime error: load of misaligned address 0x000000000011 for type 'int'
SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior /src/src/Link.cpp:12:7 in
  5/6 Test #142: Run.Ends .........................***Failed    1.00 sec
the runner's output:
=================================================================
==4343==ERROR: LeakSanitizer: detected memory leaks
Direct leak of 48 byte(s) in 1 object(s) allocated from:
==4343==ERROR: LeakSanitizer: detected memory leaks
  6/6 Test  #14: Pool.Empties .....................   Passed    0.10 sec

67% tests passed, 4 tests failed out of 6

The following tests FAILED:
	 13 - Pool.Frees (Failed)
	140 - Link.Drops (Failed)
	141 - Link.Waits (SEGFAULT)
	142 - Run.Ends (Failed)
Errors while running CTest
LOG
expected=$'Pool.Frees\nLink.Waits\nRun.Ends'
out="$("$reports" "$work/log" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ "$out" = "$expected" ] || { echo "FAIL: named"$'\n'"$out"$'\n'"instead of"$'\n'"$expected"; exit 1; }

# A log without a report names nothing.
grep -v -e Sanitizer -e 'runtime error' "$work/log" > "$work/clean"
out="$("$reports" "$work/clean" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ -z "$out" ] || { echo "FAIL: a log without reports named: $out"; exit 1; }
echo "sanitizer-reports: all cases hold"
