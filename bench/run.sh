#!/usr/bin/env bash
# Conversion throughput and memory, with one thread and with two, against
# the I/O floor.
#
#   bash bench/run.sh                  the whole run (3 to 5 minutes on the shared 2-core machine)
#   RUNS=15 bash bench/run.sh          runs of each command in the throughput part (default 9)
#   SIZES="10 100" bash bench/run.sh   sizes in MB of the memory part (default 10 100 1024)
#
# Builds the release binary and the synthesiser, synthesises the logs once
# (the 100 MB ones are kept in bench/work/ between runs) and prints:
#
# 1. Throughput: the 100 MB binary log and its JSON-lines form converted with
#    every report written into a RAM disk (/dev/shm), --threads 1 and
#    --threads 2 in turn (A B A B ...), medians of the runs: wall seconds,
#    input MB/s, processor seconds, peak resident memory. The I/O floor of
#    the same work: reading the input (cat) plus writing the volume of all
#    the reports with dd, into the RAM disk and onto the disk (/tmp); "x ram"
#    and "x disk" are the conversion's wall time over each floor; "best s"
#    is the fastest run of each, the least disturbed by other work.
# 2. Memory and size: binary logs of SIZES MB, the log and its reports on
#    disk under /tmp (deleted at the end), one run with each thread count:
#    peak resident memory, MB/s and the disk floor. The writes are not synced
#    (neither the conversion's nor dd's): the page cache sets the pace of both.
#
# The machine may be shared: the load average is printed before and after,
# and the time of a fixed arithmetic loop (bench/host_speed.cpp), which on a
# shared host varies by up to two times from one minute to the next.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-9}
read -r -a sizes <<<"${SIZES:-10 100 1024}"

command -v /usr/bin/time >/dev/null || { export DEBIAN_FRONTEND=noninteractive; apt-get install -y -qq time >/dev/null; }

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNAVDIGEST_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target navdigest qbpsynth host_speed >/dev/null
bin="$root/build-release/navdigest"
synth="$root/build-release/qbpsynth"
host_speed="$root/build-release/bench/host_speed"

work="$root/bench/work"
ram=$(mktemp -d /dev/shm/navdigest-bench-XXXXXX)
disk=$(mktemp -d /tmp/navdigest-bench-XXXXXX)
mkdir -p "$work"
trap 'rm -rf "$ram" "$disk"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run of a command in a directory: "wall user sys maxrss_kb".
timed() { # dir, command...
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -f '%e %U %S %M' -o "$ram/time.txt" "$@" >/dev/null 2>&1) || true
    cat "$ram/time.txt"
}

# Medians of each column of a file of "wall user sys rss" lines.
medians() {
    local file=$1 c
    for c in 1 2 3 4; do printf '%s ' "$(cut -d' ' -f$c "$file" | median)"; done
    echo
}

# One conversion into a fresh directory: "wall user sys rss"; the reports'
# volume in bytes to $1.out_bytes.
convert() { # out dir, threads, log
    local out=$1 threads=$2 log=$3
    rm -rf "$out" && mkdir -p "$out"
    timed "$out" "$bin" --threads "$threads" "$log"
    du -sb "$out" | cut -f1 >"$ram/out_bytes"
    rm -rf "$out"
}

# The I/O floor in seconds: read the log, write bytes with dd into dir.
floor() { # log, bytes, dir
    local log=$1 bytes=$2 dir=$3 tr tw
    timed "$ram" cat "$log" >"$ram/read.txt"
    rm -f "$dir/floor.bin"
    timed "$ram" dd if=/dev/zero of="$dir/floor.bin" bs=1M count=$((bytes / 1048576 + 1)) >"$ram/write.txt"
    read -r tr _ <"$ram/read.txt"
    read -r tw _ <"$ram/write.txt"
    rm -f "$dir/floor.bin"
    awk -v r="$tr" -v w="$tw" 'BEGIN { print r + w }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

printf 'navdigest %s on %s cores, load average %s\n' "$(git rev-parse --short HEAD 2>/dev/null || echo '?')" "$(nproc)" "$(load)"
printf 'host speed, %s\n' "$("$host_speed")"

for log in drive-100mb.qbp drive-100mb.qbp.json; do
    [ -f "$work/$log" ] && continue
    json=()
    [[ $log == *.json ]] && json=(--json)
    "$synth" "${json[@]}" --rate 10 --size-mb 100 -o "$work/$log" >/dev/null 2>&1
done

printf '\n1. Throughput, reports on the RAM disk: medians of %s alternated runs, and the fastest run\n\n' "$runs"
printf '%-18s %7s %7s %7s %7s %7s %8s %8s %7s %7s %7s %7s\n' log threads "wall s" "MB/s" "cpu s" "RSS MB" "ram fl" \
    "disk fl" "x ram" "x disk" "best s" "MB/s"
for log in drive-100mb.qbp drive-100mb.qbp.json; do
    file="$work/$log"
    size=$(stat -c %s "$file")
    rm -f "$ram"/t?.txt "$ram"/floor-*.txt
    for i in $(seq 1 "$runs"); do
        for t in 1 2; do convert "$ram/out" "$t" "$file" >>"$ram/t$t.txt"; done
    done
    out_bytes=$(cat "$ram/out_bytes")
    for i in $(seq 1 "$runs"); do
        floor "$file" "$out_bytes" "$ram" >>"$ram/floor-ram.txt"
        floor "$file" "$out_bytes" "$disk" >>"$ram/floor-disk.txt"
    done
    fr=$(median <"$ram/floor-ram.txt")
    fd=$(median <"$ram/floor-disk.txt")
    name="binary 100 MB"
    [[ $log == *.json ]] && name="JSON lines 100 MB"
    for t in 1 2; do
        medians "$ram/t$t.txt" >"$ram/medians.txt"
        read -r wall user sys rss <"$ram/medians.txt"
        best=$(cut -d' ' -f1 "$ram/t$t.txt" | sort -n | head -1)
        awk -v n="$name" -v t="$t" -v s="$size" -v wall="$wall" -v u="$user" -v sy="$sys" -v r="$rss" -v fr="$fr" \
            -v fd="$fd" -v b="$best" 'BEGIN {
            mb = s / 1048576; wall = (wall > 0 ? wall : 0.01); b = (b > 0 ? b : 0.01);
            printf "%-18s %7d %7.2f %7.1f %7.2f %7.1f %8.2f %8.2f %7.2f %7.2f %7.2f %7.1f\n", n, t, wall, mb / wall, u + sy,
                r / 1024, fr, fd, wall / (fr > 0 ? fr : 0.01), wall / (fd > 0 ? fd : 0.01), b, mb / b
        }'
    done
    awk -v o="$out_bytes" -v s="$size" 'BEGIN { printf "%-18s reports: %.0f MB (%.1f times the input)\n", "", o / 1048576, o / s }'
done
printf 'load average: %s; host speed, %s\n' "$(load)" "$("$host_speed")"

printf '\n2. Memory and size, the log and its reports on disk (/tmp): one run each\n\n'
printf '%-18s %7s %7s %7s %7s %7s %8s %7s\n' log threads "wall s" "MB/s" "cpu s" "RSS MB" "disk fl" "x disk"
for mb in "${sizes[@]}"; do
    file="$disk/drive-${mb}mb.qbp"
    "$synth" --rate 10 --size-mb "$mb" -o "$file" >/dev/null 2>&1
    size=$(stat -c %s "$file")
    for t in 1 2; do
        sync
        convert "$disk/out" "$t" "$file" >"$ram/run.txt"
        read -r wall user sys rss <"$ram/run.txt"
        out_bytes=$(cat "$ram/out_bytes")
        sync
        fd=$(floor "$file" "$out_bytes" "$disk")
        awk -v n="binary $mb MB" -v t="$t" -v s="$size" -v wall="$wall" -v u="$user" -v sy="$sys" -v r="$rss" \
            -v fd="$fd" 'BEGIN {
            mb = s / 1048576; wall = (wall > 0 ? wall : 0.01);
            printf "%-18s %7d %7.2f %7.1f %7.2f %7.1f %8.2f %7.2f\n", n, t, wall, mb / wall, u + sy, r / 1024, fd,
                wall / (fd > 0 ? fd : 0.01)
        }'
    done
    rm -f "$file"
done
printf '\nload average at the end: %s; host speed, %s\n' "$(load)" "$("$host_speed")"
