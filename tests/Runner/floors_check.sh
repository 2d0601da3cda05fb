#!/usr/bin/env bash
# scripts/check-floors on small trees, each compiled as the real build
# compiles its files (its compile commands and the three builds' flags): an
# include pointing down passes; one pointing up (in every form the compiler
# follows, in the builds whose definitions make it, through a header outside
# the modules), one at an unlisted module and one from host/ into src/ each
# fail with the including file and the header named; an include line the
# compiler does not follow passes.
# Usage: floors_check.sh <check-floors> <a configured build folder>
set -uo pipefail
check="$1"
build="$2"
source="$(cd "$(dirname "$check")/.." && pwd)"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
up='includes src/High/High_Main.h, but High (floor 2) is not below Low (floor 1)'

# The real build's compile of a file of the engine (the target's
# definitions), and of the one file with a definition of its own.
command_of() { # command_of <file under the source root>: its JSON-quoted command
    grep -F -B1 "\"file\": \"$source/$1\"" "$build/compile_commands.json" | sed -n 's/^ *"command": "\(.*\)",$/\1/p'
}
engine_command="$(command_of src/Platform/Platform_Environment.cpp)"
own_command="$(command_of host/Host_ShaderCompiler.cpp)"
[ -n "$engine_command" ] && [ -n "$own_command" ] || fail "no compile commands in $build"
# The definitions the real build gives every engine file, for the compiler
# run below that tells what a row does.
definitions="$(grep -o -- '-D[A-Za-z_][A-Za-z0-9_]*' <<<"$engine_command" | grep -v -x -e -DNDEBUG -e -DLW_CHECKED_BUILD | tr '\n' ' ')"

# A build folder for a tree: each source under src/ and host/ compiled as
# the real build compiles a file of the engine (Host_ShaderCompiler.cpp as
# that one is), and the real build's floor_builds.txt.
configure() { # configure <dir>
    mkdir -p "$1/build"
    cp "$build/floor_builds.txt" "$1/build/"
    {
        echo "["
        (cd "$1" && find src host -name '*.cpp' | sort) | while IFS= read -r file; do
            template="$engine_command"; from=src/Platform/Platform_Environment.cpp
            [ "$file" != host/Host_ShaderCompiler.cpp ] || { template="$own_command"; from=$file; }
            command="${template//$source\/$from/\\\"$1\/$file\\\"}"
            printf '{\n  "directory": "%s/build",\n  "command": "%s",\n  "file": "%s/%s"\n},\n' \
                "$1" "${command//$source/$1}" "$1" "$file"
        done
        echo "{}]"
    } > "$1/build/compile_commands.json"
}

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
    cp "$source/host/Host_Sanitizer.h" "$1/host/"
}

# The builds (of floor_builds.txt) in which the compiler, run on <file> of
# tree <dir> with the real build's definitions, includes High's header.
builds_including_high() { # builds_including_high <dir> <file>
    local variant flags found=""
    for variant in plain checked debug; do
        flags="$(sed -n "s/^$variant\t//p" "$build/floor_builds.txt")"
        # shellcheck disable=SC2086
        if (cd "$1" && g++ -x c++ -std=c++20 -MM -MG $definitions $flags -Isrc -Ihost "$2" 2>/dev/null) |
            grep -q 'High_Main\.h'; then
            found="${found:+$found and }$variant"
        fi
    done
    echo "$found"
}
# The message's mark of the builds it holds in: none for all three.
marked() { # marked <builds>
    case "$1" in "" | "plain and checked and debug") ;; *"and"*) echo " (in the $1 builds)" ;; *) echo " (in the $1 build)" ;; esac
}

tree "$work/good"
printf '#include "Low/Low_Main.h"\n' > "$work/good/src/High/High Part.cpp"
configure "$work/good"
out="$("$check" "$work/good" "$work/good/build" 2>&1)" || fail "a tree whose includes point down was refused: $out"

# Each row plants <file> under a module of its own below High, src/Low<n>/,
# holding <text> (printf %b; "Low/" there stands for that module's folder,
# @ROOT@ for the tree's absolute path). A header or fragment is included by
# Low_Main.cpp. All rows lie in one tree, compiled together as the real
# build compiles the engine's files: the check must name each planted file
# that the compiler has include High's header, marked with the builds it
# holds in (none: all three), and nothing else; those must be the builds the
# row names.
rows="$work/rows"; mkdir -p "$rows/src/High" "$rows/host"
printf '#include "High/High_Main.h"\n#include "Host_Window.h"\n' > "$rows/src/High/High_Main.cpp"
printf '#pragma once // High\n' > "$rows/src/High/High_Main.h"
printf '#pragma once // Window\n' > "$rows/host/Host_Window.h"
printf '#include "Host_Window.h"\n' > "$rows/host/Host_Window.cpp"
cp "$source/host/Host_Sanitizer.h" "$rows/host/"
printf '| Floor | Module | What |\n|--|--|--|\n' > "$rows/src/FLOORS.md"
expected_out=""
n=0
while IFS='|' read -r expected builds file text; do
    n=$((n + 1)); low="Low$n"; mkdir -p "$rows/src/$low"
    printf '|     %s | %s | row %s |\n' "$n" "$low" "$n" >> "$rows/src/FLOORS.md"
    printf '#pragma once // %s\n#include <cstdint>\n' "$low" > "$rows/src/$low/Low_Main.h"
    text="${text//@ROOT@/$rows}"; text="${text//Low\//$low/}"
    printf '%b\n' "$text" > "$rows/src/$low/$file"
    case "$file" in *.cpp) ;; *) printf '#include "%s"\n' "$file" > "$rows/src/$low/Low_Main.cpp" ;; esac
    including="$(builds_including_high "$rows" "src/$low/$file")"
    [ -n "$including" ] || including="$(builds_including_high "$rows" "src/$low/Low_Main.cpp")"
    if [ "$expected" = fails ]; then
        [ "$including" = "${builds:-plain and checked and debug}" ] \
            || fail "the compiler includes High in row $n ($text) in: ${including:-no build}"
        expected_out+="src/$low/$file: includes src/High/High_Main.h, but High (floor @TOP@) is not below $low (floor $n)$(marked "$builds")"$'\n'
    else
        [ -z "$including" ] || fail "the compiler includes High in row $n ($text) in: $including"
    fi
done <<'ROWS'
fails||Low_Main.cpp|#include <High/High_Main.h>
fails||Low_Main.cpp|#include "../High/High_Main.h"
fails||Low_Main.cpp|#include "./../High/High_Main.h"
fails||Low_Main.cpp|#include "../../src/High/High_Main.h"
fails||Low_Main.cpp|#include "../Low/../High/High_Main.h"
fails||Low_Main.cpp|#include"High/High_Main.h"
fails||Low_Main.cpp|#include_next <High/High_Main.h>
fails||Low_Main.cpp|#include <../src/High/High_Main.h>
fails||Low_Main.cpp|#include <vector>\n  #  include "High/High_Main.h"
fails||Low_Main.cpp|#define LOW_ABOVE "High/High_Main.h"\n#include LOW_ABOVE
fails||Low_Main.cpp|#inc\\\nlude "High/High_Main.h"
fails||Low_Main.cpp|# /* a note */ include "High/High_Main.h"
fails||Low_Main.cpp|%:include "High/High_Main.h"
fails||Low_Main.cpp|#include "@ROOT@/src/High/High_Main.h"
fails||Low_Main.cpp|/* a note\n */ #include "High/High_Main.h"
fails||Low_Main.cpp|#include /* a note\n */ "High/High_Main.h"
fails||Low_Main.cpp|char quote = '"'; int n = 1'000;\n#include "High/High_Main.h"
fails||Low_Main.cpp|const char* text = R"x(\n)"\n)x";\n#include "High/High_Main.h"
fails||Low_Table.inc|#include "High/High_Main.h"
fails||Low_Extra.hpp|#pragma once // Extra\n#include "../High/High_Main.h"
fails||Low Part.cpp|#include "High/High_Main.h"
fails||Low_Main.cpp|#ifdef B2_SHARED\n#include "High/High_Main.h"\n#endif
fails|checked|Low_Main.cpp|#ifdef LW_CHECKED_BUILD\n#include "High/High_Main.h"\n#endif
fails|checked|Low_Main.cpp|#if defined(__SANITIZE_ADDRESS__)\n#include "High/High_Main.h"\n#endif
fails|checked|Low_Main.cpp|#include "Host_Sanitizer.h"\n#if HOST_CHECKED_BUILD\n#include "High/High_Main.h"\n#endif
fails|debug|Low_Main.cpp|#ifndef NDEBUG\n#include "High/High_Main.h"\n#endif
fails|plain and checked|Low_Main.cpp|#ifdef __OPTIMIZE__\n#include "High/High_Main.h"\n#endif
fails|plain|Low_Extra.h|#pragma once // Extra\n#if defined(__OPTIMIZE__) \\\n  && !LW_CHECKED_BUILD\n#include "../High/High_Main.h"\n#endif
passes||Low_Main.cpp|/*\n#include "High/High_Main.h"\n*/
passes||Low_Main.cpp|const char* text = R"(\n#include "High/High_Main.h"\n)";
passes||Low_Main.cpp|const char* text = R"x(\n)"\n#include "High/High_Main.h"\n)x";
passes||Low_Main.cpp|int a; /* a note\n */ #include "High/High_Main.h"
passes||Low_Main.cpp|#if 0\n#include "High/High_Main.h"\n#endif
passes||Low_Main.cpp|// #include "High/High_Main.h"
passes||Low_Main.cpp|#include <Low/Low_Main.h>\n#include "Low_Main.h"\n#include "Host_Window.h"\n#include <sys/stat.h>
ROWS
printf '|     %s | High | above |\n' "$((n + 1))" >> "$rows/src/FLOORS.md"
configure "$rows"
out="$("$check" "$rows" "$rows/build" 2>&1)"
expected_out="$(sort <<<"${expected_out//@TOP@/$((n + 1))}" | sed '/^$/d')"
[ "$out" = "$expected_out" ] || fail "the rows gave"$'\n'"$out"$'\n'"instead of"$'\n'"$expected_out"

# A definition the build gives one file (Host_ShaderCompiler.cpp's own)
# counts for that file only.
tree "$work/own"
for file in Host_ShaderCompiler.cpp Host_Window.cpp; do
    printf '#ifdef ENABLE_HLSL\n#include "../src/High/High_Main.h"\n#endif\n' > "$work/own/host/$file"
done
configure "$work/own"
out="$("$check" "$work/own" "$work/own/build" 2>&1)" && fail "an include under a file's own definition passed"
[ "$out" = "host/Host_ShaderCompiler.cpp: includes src/High/High_Main.h; host/ includes nothing from src/" ] \
    || fail "the include under a file's own definition is not named alone: $out"

# A header outside the modules counts as part of the file that includes it:
# at src/'s root, under tools/, tests/ or game/, opened there first or after
# a source that includes it before.
for relay in src/Relay.h tools/Relay.h tests/Fixtures/Relay.h game/Relay.h; do
    for first in Low High; do
        dir="$work/relay$((++n))"; tree "$dir"; mkdir -p "$dir/$(dirname "$relay")"
        printf '#pragma once // %s\n#include "%s/src/High/High_Main.h"\n' "$relay" "$dir" > "$dir/$relay"
        printf '#include "%s/%s"\n' "$dir" "$relay" >> "$dir/src/Low/Low_Main.h"
        printf '#include "Low/Low_Main.h"\n' > "$dir/src/Low/Low_Main.cpp"
        [ "$first" = Low ] || printf '#include "%s/%s"\n%s\n' "$dir" "$relay" "$(cat "$dir/src/High/High_Main.cpp")" \
            > "$dir/src/High/High_Main.cpp"
        configure "$dir"
        out="$("$check" "$dir" "$dir/build" 2>&1)" && fail "an upward include through $relay passed"
        [ "$out" = "src/Low/Low_Main.h: includes src/High/High_Main.h through $relay, but High (floor 2) is not below Low (floor 1)" ] \
            || fail "the include through $relay ($first first) is not named: $out"
    done
done

# A header whose include depends on a macro is read as the sources that
# include it define it, not as another source of the same compile left it.
tree "$work/context"
printf '#pragma once // Extra\n#ifdef LOW_WANTS_HIGH\n#include "../High/High_Main.h"\n#endif\n' > "$work/context/src/Low/Low_Extra.h"
printf '#define LOW_WANTS_HIGH\n' >> "$work/context/src/High/High_Main.cpp"
printf '#include "Low/Low_Extra.h"\n' > "$work/context/src/Low/Low_Main.cpp"
configure "$work/context"
out="$("$check" "$work/context" "$work/context/build" 2>&1)" || fail "a macro of another source counted: $out"
printf '#define LOW_WANTS_HIGH\n#include "Low/Low_Extra.h"\n' > "$work/context/src/Low/Low_Main.cpp"
out="$("$check" "$work/context" "$work/context/build" 2>&1)" && fail "an include under the source's own macro passed"
[ "$out" = "src/Low/Low_Extra.h: $up" ] || fail "the include under the source's own macro is not named: $out"

# A module folder reached through a symbolic link is the module itself.
tree "$work/link"
ln -s ../High "$work/link/src/Low/Above"
printf '#include "Low/Above/High_Main.h"\n' > "$work/link/src/Low/Low_Main.cpp"
configure "$work/link"
[ -n "$(builds_including_high "$work/link" src/Low/Low_Main.cpp)" ] || fail "the compiler does not follow the link"
out="$("$check" "$work/link" "$work/link/build" 2>&1)" && fail "an upward include through a link passed"
[ "$out" = "src/Low/Low_Main.cpp: $up" ] || fail "the include through a link is not named: $out"

# The file whose directive includes the header is named, not the sources
# that reach it through that file.
tree "$work/direct"
printf '#pragma once // Low\n#include "High/High_Main.h"\n' > "$work/direct/src/Low/Low_Main.h"
configure "$work/direct"
out="$("$check" "$work/direct" "$work/direct/build" 2>&1)" && fail "an upward include in a header passed"
[ "$out" = "src/Low/Low_Main.h: $up" ] || fail "the header's include is not named alone: $out"

tree "$work/unlisted"
mkdir -p "$work/unlisted/src/Stray"; printf '#pragma once // Stray\n' > "$work/unlisted/src/Stray/Stray.h"
printf '#include "Stray/Stray.h"\n' >> "$work/unlisted/src/High/High_Main.cpp"
configure "$work/unlisted"
out="$("$check" "$work/unlisted" "$work/unlisted/build" 2>&1)" && fail "an unlisted module passed"
grep -qxF 'src/Stray: the module is not listed in src/FLOORS.md' <<<"$out" || fail "the unlisted module is not named: $out"
grep -qxF 'src/High/High_Main.cpp: includes src/Stray/Stray.h, but Stray is not listed in src/FLOORS.md' <<<"$out" \
    || fail "the include of the unlisted module is not named: $out"

tree "$work/host"
printf '#include <Low/Low_Main.h>\n' >> "$work/host/host/Host_Window.cpp"
printf '#include "../src/High/High_Main.h"\n' >> "$work/host/host/Host_Window.h"
configure "$work/host"
out="$("$check" "$work/host" "$work/host/build" 2>&1)" && fail "host/ including src/ passed"
expected='host/Host_Window.cpp: includes src/Low/Low_Main.h; host/ includes nothing from src/
host/Host_Window.h: includes src/High/High_Main.h; host/ includes nothing from src/'
[ "$out" = "$expected" ] || fail "the host includes are not named: $out"

# A directive the compiler cannot carry out fails the check with its error.
tree "$work/broken"
printf '#include LOW_NOWHERE\n' >> "$work/broken/src/High/High_Main.cpp"
configure "$work/broken"
out="$("$check" "$work/broken" "$work/broken/build" 2>&1)" && fail "a directive the compiler refuses passed"
grep -qF 'src/High/High_Main.cpp: the compiler failed on it: src/High/High_Main.cpp:4:10: error: #include expects' \
    <<<"$out" || fail "the refused directive is not named: $out"

# A #line directive would hide which file includes what.
tree "$work/line"
printf '#line 1 "src/High/High_Main.h"\n#include "High/High_Main.h"\n' > "$work/line/src/Low/Low_Main.cpp"
configure "$work/line"
out="$("$check" "$work/line" "$work/line/build" 2>&1)" && fail "a #line directive passed"
grep -qxF 'src/Low/Low_Main.cpp: a #line directive (line 1) names another file, which the floor check cannot follow' \
    <<<"$out" || fail "the #line directive is not named: $out"

tree "$work/same"
printf '|     2 | Low  | twice |\n' >> "$work/same/src/FLOORS.md"
configure "$work/same"
out="$("$check" "$work/same" "$work/same/build" 2>&1)" && fail "a module listed twice passed"
grep -qF 'Low is listed twice' <<<"$out" || fail "the twice-listed module is not named: $out"

# Without a configured build folder the check says so and fails.
out="$("$check" "$work/same" "$work/none" 2>&1)"; status=$?
[ "$status" = 2 ] && grep -qF 'configure or build it first' <<<"$out" || fail "a missing build folder gave $status: $out"
echo "check-floors: all cases hold"
