#!/usr/bin/env bash
# Fails when an object file of the core library outside src/platform/ holds
# writable storage of its own: a variable at namespace scope or a
# function-local static (its guard variable included) in .data, .bss or
# their thread-local kinds. Constant tables live in .rodata or .data.rel.ro
# and pass. Every conversion keeps its state in its own objects; the
# terminal is the one process-wide state, and it lives in src/platform/.
#
#   bash tools/check_state.sh OBJECT...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 OBJECT..." >&2; exit 2; }
found=0
for obj in "$@"; do
    case $obj in */src/platform/*) continue ;; esac
    # sysv format: name|value|class|type|size|line|section
    if ! nm -C --format=sysv --defined-only "$obj" | awk -F'|' -v obj="${obj##*/src/}" '
        NF >= 7 {
            section = $7; gsub(/[ \t]/, "", section)
            name = $1; sub(/[ \t]+$/, "", name)
            if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
            # What the compiler and the sanitizers add to objects is theirs:
            # the exception personality reference, their own globals.
            if (name ~ /^(DW\.ref\.|__asan|___asan|__ubsan|__sancov|__tsan|\.L)/) next
            printf "writable state in %s: %s (%s)\n", obj, name, section
            bad = 1
        }
        END { exit bad }'; then
        found=1
    fi
done
if [ $found -ne 0 ]; then
    echo "Keep per-conversion state in the conversion's objects; only src/platform/ may hold process-wide state."
    exit 1
fi
echo "no writable state outside src/platform/ in $# object files"
