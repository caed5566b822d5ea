#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, replays the saved
# reproducers of fuzz/regressions/, then fuzzes each target for a bounded time
# on a scratch copy of its seed corpus (the committed corpus never grows).
# Exits non-zero when any target crashes, hangs or runs out of memory.
#
#   FUZZ_SECONDS   time per target in seconds (default 12)
#   FUZZ_TARGETS   space-separated subset of the targets
#   FUZZ_BUILD     build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-12}
build=${FUZZ_BUILD:-build-fuzz}
# The conversion targets work in a directory of their own, so every path
# handed to the fuzzer is absolute.
case $build in /*) ;; *) build=$PWD/$build ;; esac
read -r -a targets <<<"${FUZZ_TARGETS:-fuzz_frames fuzz_msglog fuzz_json fuzz_json_tokens fuzz_binary fuzz_fmt}"

if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: run tools/install-deps.sh first" >&2
    exit 2
fi

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNAVDIGEST_FUZZ=ON -DNAVDIGEST_TESTS=OFF -DNAVDIGEST_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

run_dir=$build/fuzz-run
rm -rf "$run_dir"
mkdir -p "$run_dir/artifacts"
# The conversion targets write a dozen report files per input: on a RAM disk
# they run several times faster.
tmp_root=$run_dir
if [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp_root=/dev/shm; fi
TMPDIR=$(mktemp -d "$tmp_root/navdigest-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

max_len() {
    case $1 in
        fuzz_json) echo 16384 ;;
        fuzz_binary) echo 8192 ;;
        *) echo 4096 ;;
    esac
}

failed=()
for t in "${targets[@]}"; do
    bin=$build/fuzz/$t
    log=$run_dir/$t.log

    regressions=("$PWD"/fuzz/regressions/"$t"/*)
    if [ -e "${regressions[0]}" ]; then
        echo "== $t: replaying ${#regressions[@]} saved reproducer(s)"
        if ! "$bin" -runs=1 "${regressions[@]}" >"$run_dir/$t-regressions.log" 2>&1; then
            echo "   FAILED: see $run_dir/$t-regressions.log"
            failed+=("$t (regressions)")
        fi
    fi

    corpus=$run_dir/$t-corpus
    cp -r "fuzz/corpus/$t" "$corpus"
    extra=()
    case $t in fuzz_json | fuzz_json_tokens) extra+=("-dict=$PWD/fuzz/json.dict") ;; esac

    echo "== $t: fuzzing for ${seconds}s"
    status=0
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
        -print_final_stats=1 -artifact_prefix="$run_dir/artifacts/$t-" "${extra[@]}" "$corpus" \
        >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
    if [ "$status" -ne 0 ]; then
        echo "   CRASH (exit $status) after ${runs:-?} runs; log $log"
        grep -m 5 -E 'ERROR|invariant broken|runtime error|SUMMARY' "$log" | sed 's/^/   /' || true
        ls "$run_dir"/artifacts/"$t"-* 2>/dev/null | sed 's/^/   reproducer: /' || true
        failed+=("$t")
    else
        echo "   ok: ${runs:-?} runs, ${edges:-cov: ?}"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}"
    exit 1
fi
echo "fuzzing passed: ${targets[*]}"
