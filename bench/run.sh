#!/usr/bin/env bash
# Conversion throughput and memory against the I/O floor.
#
#   bash bench/run.sh [sizes in MB...]     default: 10 100 1024 (binary) and a 100 MB JSON-lines log
#
# Builds the release binary and the synthesiser, synthesises each log once
# (kept in bench/work/ between runs), converts it with every report written,
# and prints input MB/s, frames/s, peak resident memory, and the same
# throughput for the floor: reading the input (cat) and writing the same
# output volume (dd) on the same disk.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

command -v /usr/bin/time >/dev/null || { export DEBIAN_FRONTEND=noninteractive; apt-get install -y -qq time >/dev/null; }

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNAVDIGEST_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target navdigest qbpsynth >/dev/null

work="$root/bench/work"
mkdir -p "$work"

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100 1024)

seconds_of() { # wall seconds of a command, from /usr/bin/time
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
    cat "$work/time.txt"
}

printf '%-22s %9s %10s %9s %12s %9s %11s %11s %7s\n' log "size MB" "time s" "MB/s" "frames/s" "RSS MB" "read MB/s" "write MB/s" "x floor"

bench_one() { # name, file
    local name=$1 file=$2
    local out="$work/out-$name"
    rm -rf "$out" && mkdir -p "$out"
    local size_b frames
    size_b=$(stat -c %s "$file")
    sync
    read -r t rss_kb < <(cd "$out" && seconds_of "$root/build-release/navdigest" "$file")
    local out_b
    out_b=$(du -sb "$out" | cut -f1)
    # Frames counted by the conversion itself: the statistics table's total.
    frames=$(grep -a '^  Total:' "$out"/*-stats.txt | sed -E 's/^  Total: *([0-9]+).*/\1/')
    read -r tr _ < <(seconds_of cat "$file")
    read -r tw _ < <(seconds_of dd if=/dev/zero of="$work/floor.bin" bs=1M count=$((out_b / 1048576 + 1)) conv=fsync)
    rm -f "$work/floor.bin"
    awk -v n="$name" -v s="$size_b" -v t="$t" -v f="$frames" -v r="$rss_kb" -v tr="$tr" -v tw="$tw" -v o="$out_b" 'BEGIN {
        mb = s / 1048576; t = (t > 0 ? t : 0.01); tr = (tr > 0 ? tr : 0.01); tw = (tw > 0 ? tw : 0.01);
        floor_t = tr + tw;
        printf "%-22s %9.1f %10.2f %9.1f %12.0f %9.1f %11.1f %11.1f %7.2f\n", n, mb, t, mb / t, f / t, r / 1024, mb / tr, (o / 1048576) / tw, t / floor_t
    }'
    rm -rf "$out"
}

for mb in "${sizes[@]}"; do
    f="$work/drive-${mb}mb.qbp"
    [ -f "$f" ] || "$root/build-release/qbpsynth" --rate 10 --size-mb "$mb" -o "$f" 2>/dev/null
    bench_one "binary ${mb} MB" "$f"
done

j="$work/drive-100mb.qbp.json"
[ -f "$j" ] || "$root/build-release/qbpsynth" --json --rate 10 --size-mb 100 -o "$j" 2>/dev/null
bench_one "JSON lines 100 MB" "$j"
