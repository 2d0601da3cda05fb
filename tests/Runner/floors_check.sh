#!/usr/bin/env bash
# scripts/check-floors on small trees: an include pointing down passes; one
# pointing up (in every form the compiler follows), one at an unlisted module
# and one from host/ into src/ each fail with the including file and the
# header named; an include line the compiler does not follow passes.
set -uo pipefail
check="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
up='includes src/High/High_Main.h, but High (floor 2) is not below Low (floor 1)'

# Each header says which it is: GCC takes two files under "#pragma once" with
# the same text and time for one and opens the second not at all.
tree() { # tree <dir>: Low (floor 1) and High (floor 2), High includes Low
    mkdir -p "$1/src/Low" "$1/src/High" "$1/host"
    printf '| Floor | Module | What |\n|--|--|--|\n|     1 | Low  | below |\n|     2 | High | above |\n' > "$1/src/FLOORS.md"
    printf '#pragma once // Low\n#include <cstdint>\n' > "$1/src/Low/Low_Main.h"
    printf '#include "High/High_Main.h"\n#include "Low/Low_Main.h"\n#include "Host_Window.h"\n' > "$1/src/High/High_Main.cpp"
    printf '#pragma once // High\n' > "$1/src/High/High_Main.h"
    printf '#pragma once // Window\n' > "$1/host/Host_Window.h"
    printf '#include "Host_Window.h"\n' > "$1/host/Host_Window.cpp"
}

# Whether the compiler, run on <file> of tree <dir> as the build runs it,
# includes High's header.
compiler_includes_high() {
    (cd "$1" && g++ -x c++ -std=c++20 -MM -MG -Isrc -Ihost "$2" 2>/dev/null) | grep -q 'High_Main\.h'
}

tree "$work/good"
printf '#include "Low/Low_Main.h"\n' > "$work/good/src/High/High Part.cpp"
out="$("$check" "$work/good" 2>&1)" || fail "a tree whose includes point down was refused: $out"

# Each row plants <file> under src/Low/ holding <text> (printf %b; @ROOT@ is
# the tree's absolute path). A header or fragment is included by
# Low_Main.cpp. The check must name the planted file alone exactly when the
# compiler includes High's header, and that must be what the row expects.
n=0
while IFS='|' read -r expected file text; do
    n=$((n + 1)); dir="$work/form$n"; tree "$dir"
    text="${text//@ROOT@/$dir}"
    printf '%b\n' "$text" > "$dir/src/Low/$file"
    case "$file" in *.cpp) ;; *) printf '#include "%s"\n' "$file" > "$dir/src/Low/Low_Main.cpp" ;; esac
    if compiler_includes_high "$dir" "src/Low/Low_Main.cpp" || compiler_includes_high "$dir" "src/Low/$file"; then
        [ "$expected" = fails ] || fail "the compiler includes High in row $n ($text)"
    else
        [ "$expected" = passes ] || fail "the compiler does not include High in row $n ($text)"
    fi
    out="$("$check" "$dir" 2>&1)"; status=$?
    if [ "$expected" = fails ]; then
        [ "$status" = 1 ] && [ "$out" = "src/Low/$file: $up" ] \
            || fail "row $n ($text) gave $status:"$'\n'"$out"
    else
        [ "$status" = 0 ] && [ -z "$out" ] || fail "row $n ($text) gave $status:"$'\n'"$out"
    fi
done <<'ROWS'
fails|Low_Main.cpp|#include <High/High_Main.h>
fails|Low_Main.cpp|#include "../High/High_Main.h"
fails|Low_Main.cpp|#include "./../High/High_Main.h"
fails|Low_Main.cpp|#include "../../src/High/High_Main.h"
fails|Low_Main.cpp|#include "../Low/../High/High_Main.h"
fails|Low_Main.cpp|#include"High/High_Main.h"
fails|Low_Main.cpp|#include_next <High/High_Main.h>
fails|Low_Main.cpp|#include <../src/High/High_Main.h>
fails|Low_Main.cpp|#include <vector>\n  #  include "High/High_Main.h"
fails|Low_Main.cpp|#define LOW_ABOVE "High/High_Main.h"\n#include LOW_ABOVE
fails|Low_Main.cpp|#inc\\\nlude "High/High_Main.h"
fails|Low_Main.cpp|# /* a note */ include "High/High_Main.h"
fails|Low_Main.cpp|%:include "High/High_Main.h"
fails|Low_Main.cpp|#include "@ROOT@/src/High/High_Main.h"
fails|Low_Table.inc|#include "High/High_Main.h"
fails|Low_Extra.hpp|#pragma once // Extra\n#include "../High/High_Main.h"
fails|Low Part.cpp|#include "High/High_Main.h"
passes|Low_Main.cpp|/*\n#include "High/High_Main.h"\n*/
passes|Low_Main.cpp|const char* text = R"(\n#include "High/High_Main.h"\n)";
passes|Low_Main.cpp|#if 0\n#include "High/High_Main.h"\n#endif
passes|Low_Main.cpp|// #include "High/High_Main.h"
passes|Low_Main.cpp|#include <Low/Low_Main.h>\n#include "Low_Main.h"\n#include "Host_Window.h"\n#include <sys/stat.h>
ROWS

# A module folder reached through a symbolic link is the module itself.
tree "$work/link"
ln -s ../High "$work/link/src/Low/Above"
printf '#include "Low/Above/High_Main.h"\n' > "$work/link/src/Low/Low_Main.cpp"
compiler_includes_high "$work/link" src/Low/Low_Main.cpp || fail "the compiler does not follow the link"
out="$("$check" "$work/link" 2>&1)" && fail "an upward include through a link passed"
[ "$out" = "src/Low/Low_Main.cpp: $up" ] || fail "the include through a link is not named: $out"

# The file whose directive includes the header is named, not the sources
# that reach it through that file.
tree "$work/direct"
printf '#pragma once // Low\n#include "High/High_Main.h"\n' > "$work/direct/src/Low/Low_Main.h"
out="$("$check" "$work/direct" 2>&1)" && fail "an upward include in a header passed"
[ "$out" = "src/Low/Low_Main.h: $up" ] || fail "the header's include is not named alone: $out"

tree "$work/unlisted"
mkdir -p "$work/unlisted/src/Stray"; printf '#pragma once // Stray\n' > "$work/unlisted/src/Stray/Stray.h"
printf '#include "Stray/Stray.h"\n' >> "$work/unlisted/src/High/High_Main.cpp"
out="$("$check" "$work/unlisted" 2>&1)" && fail "an unlisted module passed"
grep -qxF 'src/Stray: the module is not listed in src/FLOORS.md' <<<"$out" || fail "the unlisted module is not named: $out"
grep -qxF 'src/High/High_Main.cpp: includes src/Stray/Stray.h, but Stray is not listed in src/FLOORS.md' <<<"$out" \
    || fail "the include of the unlisted module is not named: $out"

tree "$work/host"
printf '#include <Low/Low_Main.h>\n' >> "$work/host/host/Host_Window.cpp"
printf '#include "../src/High/High_Main.h"\n' >> "$work/host/host/Host_Window.h"
out="$("$check" "$work/host" 2>&1)" && fail "host/ including src/ passed"
expected='host/Host_Window.cpp: includes src/Low/Low_Main.h; host/ includes nothing from src/
host/Host_Window.h: includes src/High/High_Main.h; host/ includes nothing from src/'
[ "$out" = "$expected" ] || fail "the host includes are not named: $out"

# A directive the compiler cannot carry out fails the check with its error.
tree "$work/broken"
printf '#include LOW_NOWHERE\n' >> "$work/broken/src/High/High_Main.cpp"
out="$("$check" "$work/broken" 2>&1)" && fail "a directive the compiler refuses passed"
grep -qF 'src/High/High_Main.cpp: the compiler failed on it: src/High/High_Main.cpp:4:10: error: #include expects' \
    <<<"$out" || fail "the refused directive is not named: $out"

tree "$work/same"
printf '|     2 | Low  | twice |\n' >> "$work/same/src/FLOORS.md"
out="$("$check" "$work/same" 2>&1)" && fail "a module listed twice passed"
grep -qF 'Low is listed twice' <<<"$out" || fail "the twice-listed module is not named: $out"
echo "check-floors: all cases hold"
