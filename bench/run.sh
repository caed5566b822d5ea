#!/usr/bin/env bash
# Conversion throughput and memory, with one thread and with two, against
# the I/O floor.
#
#   bash bench/run.sh [sizes in MB...]     default: 10 100 1024 (binary) and a 100 MB JSON-lines log
#   RUNS=7 bash bench/run.sh 100           runs of each command (default 5; 3 on disk)
#   DISK_MB=0 bash bench/run.sh            no runs on disk (default: the largest size is also run on disk)
#
# Builds the release binary and the synthesiser, synthesises each log once
# (kept in bench/work/ between runs) and converts it with every report
# written, --threads 1 and --threads 2 in turn (A B A B ...), into a RAM disk
# (/dev/shm) and, for the largest size, into bench/work/ on disk. Each row is
# the median of the runs: wall seconds, input MB/s, processor seconds
# (user + system) per 100 MB of input, peak resident memory (/usr/bin/time).
# The floor on the same file system: reading the input (cat) plus writing
# the volume of all the reports with dd; "x floor" is the conversion's wall
# time over the floor's. On disk every run starts after a sync and the
# writes are not synced: the page cache sets the pace for both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-5}

command -v /usr/bin/time >/dev/null || { export DEBIAN_FRONTEND=noninteractive; apt-get install -y -qq time >/dev/null; }

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNAVDIGEST_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target navdigest qbpsynth >/dev/null
bin="$root/build-release/navdigest"

work="$root/bench/work"
ram=/dev/shm/navdigest-bench-$$
mkdir -p "$work" "$ram"
trap 'rm -rf "$ram" "$work/out" "$work/floor.bin"' EXIT

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100 1024)
largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -1)
disk_mb=${DISK_MB:-$largest}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run of a command in a directory: "wall user sys maxrss_kb" to stdout.
timed() { # dir, command...
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -f '%e %U %S %M' -o "$ram/time.txt" "$@" >/dev/null 2>&1) || true
    cat "$ram/time.txt"
}

# Median of each column over the lines of a file: "wall user sys rss".
medians() {
    local file=$1
    echo "$(cut -d' ' -f1 "$file" | median) $(cut -d' ' -f2 "$file" | median) $(cut -d' ' -f3 "$file" | median) $(cut -d' ' -f4 "$file" | median)"
}

printf 'navdigest %s on %s cores, load average %s\n' "$(git rev-parse --short HEAD 2>/dev/null || echo '?')" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'medians of %s alternated runs (3 on disk)\n\n' "$runs"
printf '%-20s %-5s %7s %7s %8s %8s %11s %7s %8s %7s\n' log where threads "wall s" "MB/s" "cpu s" "cpu/100MB" "RSS MB" \
    "floor s" "x floor"

bench_one() { # name, file, where (ram or disk), runs
    local name=$1 file=$2 where=$3 n=$4
    local out
    if [ "$where" = ram ]; then out="$ram/out"; else out="$work/out"; fi
    local size_b
    size_b=$(stat -c %s "$file")
    rm -f "$ram/t1.txt" "$ram/t2.txt"
    local i t
    for i in $(seq 1 "$n"); do
        for t in 1 2; do
            rm -rf "$out" && mkdir -p "$out"
            [ "$where" = disk ] && sync
            timed "$out" "$bin" --threads "$t" "$file" >>"$ram/t$t.txt"
        done
    done
    local out_b
    out_b=$(du -sb "$out" | cut -f1)
    rm -rf "$out"
    # The floor: read the input, write as much as the reports with dd.
    rm -f "$ram/floor.txt"
    local floor_dir
    if [ "$where" = ram ]; then floor_dir=$ram; else floor_dir=$work; fi
    for i in $(seq 1 "$n"); do
        [ "$where" = disk ] && sync
        local tr tw
        read -r tr _ < <(timed "$ram" cat "$file")
        rm -f "$floor_dir/floor.bin"
        [ "$where" = disk ] && sync
        read -r tw _ < <(timed "$ram" dd if=/dev/zero of="$floor_dir/floor.bin" bs=1M count=$((out_b / 1048576 + 1)))
        rm -f "$floor_dir/floor.bin"
        echo "$tr $tw" | awk '{ print $1 + $2 }' >>"$ram/floor.txt"
    done
    local floor
    floor=$(median <"$ram/floor.txt")
    for t in 1 2; do
        read -r wall user sys rss < <(medians "$ram/t$t.txt")
        awk -v n="$name" -v w="$where" -v t="$t" -v s="$size_b" -v wall="$wall" -v u="$user" -v sy="$sys" -v r="$rss" \
            -v f="$floor" 'BEGIN {
            mb = s / 1048576; wall = (wall > 0 ? wall : 0.01); cpu = u + sy;
            printf "%-20s %-5s %7d %7.2f %8.1f %8.2f %11.3f %7.1f %8.2f %7.2f\n", n, w, t, wall, mb / wall, cpu, cpu / mb * 100, r / 1024, f, wall / (f > 0 ? f : 0.01)
        }'
    done
    awk -v o="$out_b" -v s="$size_b" 'BEGIN { printf "%-20s reports: %.0f MB (%.1f times the input)\n", "", o / 1048576, o / s }'
}

for mb in "${sizes[@]}"; do
    f="$work/drive-${mb}mb.qbp"
    [ -f "$f" ] || "$root/build-release/qbpsynth" --rate 10 --size-mb "$mb" -o "$f" 2>/dev/null
    bench_one "binary ${mb} MB" "$f" ram "$runs"
done

j="$work/drive-100mb.qbp.json"
[ -f "$j" ] || "$root/build-release/qbpsynth" --json --rate 10 --size-mb 100 -o "$j" 2>/dev/null
bench_one "JSON lines 100 MB" "$j" ram "$runs"

if [ "$disk_mb" != 0 ]; then
    f="$work/drive-${disk_mb}mb.qbp"
    [ -f "$f" ] || "$root/build-release/qbpsynth" --rate 10 --size-mb "$disk_mb" -o "$f" 2>/dev/null
    bench_one "binary ${disk_mb} MB" "$f" disk 3
fi
printf '\nload average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
