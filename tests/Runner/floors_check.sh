#!/usr/bin/env bash
# scripts/check-floors on small trees: an include pointing down passes; one
# pointing up (in every form an include can take), one at an unlisted module
# and one from host/ into src/ each fail with the file, the line and the
# include named.
set -uo pipefail
check="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree() { # tree <dir>: Low (floor 1) and High (floor 2), High includes Low
    mkdir -p "$1/src/Low" "$1/src/High" "$1/host"
    printf '| Floor | Module | What |\n|--|--|--|\n|     1 | Low  | below |\n|     2 | High | above |\n' > "$1/src/FLOORS.md"
    printf '#pragma once\n#include <cstdint>\n' > "$1/src/Low/Low_Main.h"
    printf '#include "High/High_Main.h"\n#include "Low/Low_Main.h"\n#include "Host_Window.h"\n' > "$1/src/High/High_Main.cpp"
    printf '#pragma once\n' > "$1/src/High/High_Main.h"
    printf '#include "Host_Window.h"\n' > "$1/host/Host_Window.cpp"
}

tree "$work/good"
out="$("$check" "$work/good" 2>&1)" || fail "a tree whose includes point down was refused: $out"

tree "$work/up"
printf '#include <vector>\n  #  include "High/High_Main.h"\n' > "$work/up/src/Low/Low_Main.cpp"
out="$("$check" "$work/up" 2>&1)" && fail "an upward include passed"
grep -qF 'src/Low/Low_Main.cpp:2: includes High/High_Main.h, but High (floor 2) is not below Low (floor 1)' <<<"$out" \
    || fail "the upward include is not named: $out"

# Every form of include that reaches a module's header counts: angle
# brackets, a path through "..", one through src/, no space, include_next,
# and a header that is not there.
n=0
while IFS= read -r form; do
    n=$((n + 1)); tree "$work/form$n"
    printf '%s\n' "$form" > "$work/form$n/src/Low/Low_Main.cpp"
    header="${form#*[<\"]}"; header="${header%[>\"]*}"
    out="$("$check" "$work/form$n" 2>&1)" && fail "an upward $form passed"
    grep -qF "src/Low/Low_Main.cpp:1: includes $header, but High (floor 2) is not below Low (floor 1)" <<<"$out" \
        || fail "the upward $form is not named: $out"
done <<'FORMS'
#include <High/High_Main.h>
#include "../High/High_Main.h"
#include "./../High/High_Main.h"
#include "../../src/High/High_Main.h"
#include "../Low/../High/High_Main.h"
#include"High/High_Main.h"
#include_next <High/High_Main.h>
#include "High/Missing.h"
#include <../src/High/High_Main.h>
FORMS

tree "$work/downforms"
printf '#include <Low/Low_Main.h>\n#include "../Low/Low_Main.h"\n#include "High_Main.h"\n#include <sys/stat.h>\n' \
    >> "$work/downforms/src/High/High_Main.cpp"
out="$("$check" "$work/downforms" 2>&1)" || fail "includes pointing down in other forms were refused: $out"

tree "$work/unlisted"
mkdir -p "$work/unlisted/src/Stray"; printf '#pragma once\n' > "$work/unlisted/src/Stray/Stray.h"
printf '#include "Stray/Stray.h"\n' >> "$work/unlisted/src/High/High_Main.cpp"
out="$("$check" "$work/unlisted" 2>&1)" && fail "an unlisted module passed"
grep -qF 'src/Stray: the module is not listed' <<<"$out" || fail "the unlisted module is not named: $out"
grep -qF 'src/High/High_Main.cpp:4: includes Stray/Stray.h, but Stray is not listed' <<<"$out" \
    || fail "the include of the unlisted module is not named: $out"

tree "$work/host"
printf '#include "Low/Low_Main.h"\n' >> "$work/host/host/Host_Window.cpp"
out="$("$check" "$work/host" 2>&1)" && fail "host/ including src/ passed"
grep -qF 'host/Host_Window.cpp:2: includes Low/Low_Main.h; host/ includes nothing from src/' <<<"$out" \
    || fail "the host include is not named: $out"

tree "$work/hostforms"
printf '#include <Low/Low_Main.h>\n#include "../src/Low/Low_Main.h"\n' >> "$work/hostforms/host/Host_Window.cpp"
out="$("$check" "$work/hostforms" 2>&1)" && fail "host/ including src/ through <> or ../src passed"
for line in '2: includes Low/Low_Main.h' '3: includes ../src/Low/Low_Main.h'; do
    grep -qF "host/Host_Window.cpp:$line; host/ includes nothing from src/" <<<"$out" \
        || fail "the host include on line ${line%%:*} is not named: $out"
done

tree "$work/same"
printf '|     2 | Low  | twice |\n' >> "$work/same/src/FLOORS.md"
out="$("$check" "$work/same" 2>&1)" && fail "a module listed twice passed"
grep -qF 'Low is listed twice' <<<"$out" || fail "the twice-listed module is not named: $out"
echo "check-floors: all cases hold"
