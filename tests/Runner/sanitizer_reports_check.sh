#!/usr/bin/env bash
# scripts/sanitizer-reports on a ctest log as the checked suite writes it
# (several tests at once, failed tests' output after their result line):
# the failed tests with an AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer report are named, once each and whole (a name
# with spaces too), also one showing only a report's end; a failure without
# one, one whose text merely holds "runtime error", and the lines of the
# summary, are not. And on a folder of report files as the run's processes
# write them: each file with its test and its first report line, and long
# test names, the leak scan's notes and what cannot be read.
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
  6/9 Test  #14: Pool.Empties .....................   Passed    0.10 sec
  7/9 Test #143: Layouts/Saves.ComeBack/'\x10' (16) ...***Failed    0.20 sec
[ RUN      ] Layouts/Saves.ComeBack/'\x10' (16)
/src/src/Saves.cpp:40:12: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'
  8/9 Test #144: Text.Quotes ......................***Failed    0.05 sec
/src/tests/Text_test.cpp:12: Failure
Expected equality of these values:
  Quote(text)
    Which is: "the runner said: runtime error: none"
  9/9 Test #145: Run.Tail .........................***Failed    3.00 sec
the runner's last lines:
SUMMARY: AddressSanitizer: heap-buffer-overflow /src/src/Run.cpp:3 in Step
==77==ABORTING

33% tests passed, 6 tests failed out of 9

The following tests FAILED:
	 13 - Pool.Frees (Failed)
	140 - Link.Drops (Failed)
	141 - Link.Waits (SEGFAULT)
	142 - Run.Ends (Failed)
	143 - Layouts/Saves.ComeBack/'\x10' (16) (Failed)
	144 - Text.Quotes (Failed)
	145 - Run.Tail (Failed)
Errors while running CTest
LOG
expected="Pool.Frees
Link.Waits
Run.Ends
Layouts/Saves.ComeBack/'\\x10' (16)
Run.Tail"
out="$("$reports" "$work/log" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ "$out" = "$expected" ] || { echo "FAIL: named"$'\n'"$out"$'\n'"instead of"$'\n'"$expected"; exit 1; }

# A log without a report names nothing.
grep -v -e Sanitizer -e 'runtime error' "$work/log" > "$work/clean"
out="$("$reports" "$work/clean" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ -z "$out" ] || { echo "FAIL: a log without reports named: $out"; exit 1; }
# Report files: one of a test whose name holds characters a file name does
# not take, one of a plain name, one of a process of no test, the abort
# that ends an undefined-behaviour report; a file of another kind is not a
# report.
mkdir "$work/reports"
printf '==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000001114\n    #0 0x55 in Free\n' \
    > "$work/reports/report.4242.Pool.Frees"
printf '/src/src/Saves.cpp:40:12: runtime error: signed integer overflow\nSUMMARY: UndefinedBehaviorSanitizer\n' \
    > "$work/reports/report.51.Layouts_Saves.ComeBack___x10___16_"
printf '\n==8==ERROR: LeakSanitizer: detected memory leaks\n' > "$work/reports/report.8"
cat > "$work/reports/report.90.Run.Ends" <<'REPORT'
==90==ERROR: AddressSanitizer: ABRT on unknown address 0x00000000005a (pc 0x7fa6628a8eec T0)
    #3 0x7fa661e1e84e in __sanitizer::Abort() sanitizer_posix_libcdep.cpp:143
    #4 0x7fa661e2aee0 in __sanitizer::Die() sanitizer_termination.cpp:58
    #5 0x7fa661e0d815 in __ubsan_handle_add_overflow_abort ubsan_handlers.cpp:243
    #6 0x55c2d102f2fd in Step /src/src/Run/Run.cpp:4
    #7 0x7fa662845249 in __libc_start_call_main libc_start_call_main.h:58
REPORT
printf 'not a report\n' > "$work/reports/notes.txt"
printf '%s\n' Pool.Frees "Layouts/Saves.ComeBack/'\\x10' (16)" Pool.Grows Run.Ends > "$work/tests"
expected="Pool.Frees: $work/reports/report.4242.Pool.Frees (==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000001114)
Layouts/Saves.ComeBack/'\\x10' (16): $work/reports/report.51.Layouts_Saves.ComeBack___x10___16_ (/src/src/Saves.cpp:40:12: runtime error: signed integer overflow)
a process of no test: $work/reports/report.8 (==8==ERROR: LeakSanitizer: detected memory leaks)
Run.Ends: $work/reports/report.90.Run.Ends (undefined behaviour in Step /src/src/Run/Run.cpp:4, reported on standard error)"
out="$("$reports" --files "$work/reports" "$work/tests" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ "$out" = "$expected" ] || { echo "FAIL: the files gave"$'\n'"$out"$'\n'"instead of"$'\n'"$expected"; exit 1; }
rm "$work"/reports/report.*
out="$("$reports" --files "$work/reports" "$work/tests" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ -z "$out" ] || { echo "FAIL: a folder without reports named: $out"; exit 1; }

# A test whose name passes 100 characters writes files under its shortened
# name (worked out by hand: its first 60 characters made file-name safe, "~",
# the first 16 hexadecimal digits of the SHA-1 of its name), as the ctest
# file gives it, and is named whole. A forked child's leak scan notes the
# threads it could not stop: a file of such notes alone is no report, one
# with a leak besides is.
long="Programs/AVeryLongSuiteNameThatGoesOnAndOn.AndATestNameThatIsLongerStillSoThatTheWholeNamePassesAHundredCharacters/7"
short="Programs_AVeryLongSuiteNameThatGoesOnAndOn.AndATestNameThatI~c6c5767e0651bce8"
printf 'include("%s")\nlw_sanitizer_report_name("${TEST}" name)\nmessage("${name}")\n' \
    "$(cd "$(dirname "$0")/.." && pwd)/sanitizer_report_names.cmake" > "$work/name.cmake"
named="$(cmake -DTEST="$long" -P "$work/name.cmake" 2>&1)"
[ "$named" = "$short" ] || { echo "FAIL: the ctest file names $long's reports $named"; exit 1; }
printf '%s\n' "$long" Pool.Frees > "$work/tests"
notes='==31==Running thread 30 was not suspended. False leaks are possible.
==31==Running thread 29 was not suspended. False leaks are possible.'
printf '%s\n' "$notes" > "$work/reports/report.31.Pool.Frees"
printf '%s\n\n==32==ERROR: LeakSanitizer: detected memory leaks\n' "$notes" > "$work/reports/report.32.$short"
expected="$long: $work/reports/report.32.$short (==32==ERROR: LeakSanitizer: detected memory leaks)"
out="$("$reports" --files "$work/reports" "$work/tests" 2>&1)" || { echo "FAIL: the script failed: $out"; exit 1; }
[ "$out" = "$expected" ] || { echo "FAIL: the files gave"$'\n'"$out"$'\n'"instead of"$'\n'"$expected"; exit 1; }

# What cannot be read fails the script: a missing folder, list or log.
for args in "--files $work/none $work/tests" "--files $work/reports $work/none" "$work/none"; do
    # shellcheck disable=SC2086
    out="$("$reports" $args 2>&1)" && { echo "FAIL: $args passed: $out"; exit 1; }
    [ -n "$out" ] || { echo "FAIL: $args failed without a word"; exit 1; }
done
echo "sanitizer-reports: all cases hold"
