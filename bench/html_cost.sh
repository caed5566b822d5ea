#!/usr/bin/env bash
# What --html costs: the same log converted with and without it, in pairs.
#
#   bash bench/html_cost.sh [pairs] [MB of the large log]     default: 9 pairs, 1024 MB (0: none)
#
# Builds the release binary and the synthesiser (build-release/), synthesises
# the logs of bench/run.sh once (bench/work/), then
#   1. converts the 100 MB log `pairs` times with and without --html, in
#      turn (the order alternating), the reports on a RAM disk (/dev/shm) so
#      that the disk does not set the pace, and prints the medians of wall and
#      user time and the ratio of each pair;
#   2. synthesises the large log on the disk under /tmp (removed with its
#      reports at the end: they are about six times the log), converts it
#      once with and once without --html and prints
#      the page's size, the peak memory of both runs and their time, and how
#      long the page takes to open in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
pairs=${1:-9}
large_mb=${2:-1024}

command -v /usr/bin/time >/dev/null || { export DEBIAN_FRONTEND=noninteractive; apt-get install -y -qq time >/dev/null; }

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNAVDIGEST_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target navdigest qbpsynth >/dev/null

work="$root/bench/work"
mkdir -p "$work"
log100="$work/drive-100mb.qbp"
[ -f "$log100" ] || "$root/build-release/qbpsynth" --rate 10 --size-mb 100 -o "$log100" 2>/dev/null

shm=/dev/shm/navdigest-html-bench
rm -rf "$shm"

# Wall s, user s, peak KB of one conversion in a fresh folder of $out.
out=$shm
one() { # name, log, options...
    local name=$1 log=$2
    shift 2
    rm -rf "${out:?}/$name" && mkdir -p "$out/$name"
    (cd "$out/$name" && /usr/bin/time -f '%e %U %M' -o "$out/$name.time" "$root/build-release/navdigest" "$@" "$log" >/dev/null)
    cat "$out/$name.time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "100 MB log, $pairs pairs (plain, --html), reports on $shm"
one warm "$log100" >/dev/null
: >"$shm/pairs.txt"
for i in $(seq 1 "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then
        read -r pw pu _ < <(one plain "$log100")
        read -r hw hu _ < <(one html "$log100" --html)
    else
        read -r hw hu _ < <(one html "$log100" --html)
        read -r pw pu _ < <(one plain "$log100")
    fi
    echo "$pw $pu $hw $hu" | tee -a "$shm/pairs.txt" | awk '{ printf "  pair: plain %.2f s (user %.2f)  --html %.2f s (user %.2f)  ratio %.3f\n", $1, $2, $3, $4, $3 / $1 }'
done
awk '{ print $1 }' "$shm/pairs.txt" | median >"$shm/m1"
awk '{ print $2 }' "$shm/pairs.txt" | median >"$shm/m2"
awk '{ print $3 }' "$shm/pairs.txt" | median >"$shm/m3"
awk '{ print $4 }' "$shm/pairs.txt" | median >"$shm/m4"
awk '{ print $3 / $1 }' "$shm/pairs.txt" | median >"$shm/m5"
awk '{ print $4 / $2 }' "$shm/pairs.txt" | median >"$shm/m6"
range=$(awk '{ r = $3 / $1; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r } END { printf "%.3f - %.3f", lo, hi }' "$shm/pairs.txt")
printf 'medians: plain %.2f s (user %.2f), --html %.2f s (user %.2f); --html / plain: wall %.3f (pairs %s), user %.3f\n' \
    "$(cat "$shm/m1")" "$(cat "$shm/m2")" "$(cat "$shm/m3")" "$(cat "$shm/m4")" "$(cat "$shm/m5")" "$range" "$(cat "$shm/m6")"

rm -rf "$shm"
[ "$large_mb" != 0 ] || exit 0

echo
out=$(mktemp -d /tmp/navdigest-html-cost.XXXXXX)
trap 'rm -rf "$out"' EXIT
large="$out/drive-${large_mb}mb.qbp"
"$root/build-release/qbpsynth" --rate 10 --size-mb "$large_mb" -o "$large" 2>/dev/null
echo "$large_mb MB log, reports in $out"
read -r pw _ pk < <(one plain "$large")
rm -rf "${out:?}/plain"
read -r hw _ hk < <(one html "$large" --html)
page_file="$out/html/$(basename "${large%.qbp}").html"
page=$(stat -c %s "$page_file")
printf 'plain: %.1f s, peak %.1f MB; --html: %.1f s, peak %.1f MB; page %.2f MB\n' \
    "$pw" "$(echo "$pk / 1024" | bc -l)" "$hw" "$(echo "$hk / 1024" | bc -l)" "$(echo "$page / 1048576" | bc -l)"
# The page in headless Chromium, when the browser tests' packages are installed.
if command -v chromium >/dev/null && [ -d node_modules/puppeteer-core ]; then
    node bench/html_page.mjs --page "$page_file"
fi
