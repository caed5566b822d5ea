#!/usr/bin/env bash
# A batch of logs converted one at a time (-j 1) and two at once (-j 2):
# throughput of each and their ratio.
#
#   bash bench/batch.sh [logs] [MB per log]     default: 8 logs of 64 MB
#
# Builds the release binary and the synthesiser, synthesises the logs once
# (seeded, kept in /dev/shm/navdigest-batch-bench/ between runs), and converts
# the batch with every report written to the same RAM disk, so that the disk
# does not decide the figures. Each -j value runs three times; the best time counts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
count=${1:-8}
mb=${2:-64}

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNAVDIGEST_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target navdigest qbpsynth >/dev/null

work=/dev/shm/navdigest-batch-bench
mkdir -p "$work/logs"
logs=()
for i in $(seq 1 "$count"); do
    f="$work/logs/drive$i-${mb}mb.qbp"
    [ -f "$f" ] || "$root/build-release/qbpsynth" --seed "$i" --rate 10 --size-mb "$mb" -o "$f" 2>/dev/null
    logs+=("$f")
done
total_mb=$(du -cm "${logs[@]}" | tail -1 | cut -f1)

best_time() { # jobs
    local best=
    for _ in 1 2 3; do
        rm -rf "$work/out" && mkdir -p "$work/out"
        local start end t
        start=$(date +%s.%N)
        "$root/build-release/navdigest" -j "$1" -o "$work/out" "${logs[@]}" >/dev/null
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

t1=$(best_time 1)
t2=$(best_time 2)
rm -rf "$work/out"
printf '%s logs, %s MB in all, %s cores\n' "$count" "$total_mb" "$(nproc)"
printf '%-6s %9s %9s\n' jobs "time s" "MB/s"
awk -v mb="$total_mb" -v t1="$t1" -v t2="$t2" 'BEGIN {
    printf "%-6s %9.2f %9.1f\n", 1, t1, mb / t1
    printf "%-6s %9.2f %9.1f\n", 2, t2, mb / t2
    printf "ratio -j 2 / -j 1: %.2f\n", t1 / t2
}'
