#!/usr/bin/env bash
# Runs the libFuzzer targets built in build-fuzz/fuzzers for FUZZ_SECONDS each (default 180),
# FUZZ_JOBS of them at a time (default 4), starting from fuzz/corpus/NAME and
# fuzz/regressions/NAME and keeping what it learns in build-fuzz/corpus/NAME. Arguments, if
# any, name the targets to run (default: all).
# A crash, leak or time-out is saved in build-fuzz/artifacts/NAME: copy it into
# fuzz/regressions/NAME once fixed, so that `make test` replays it for ever.
# The figures of every run are appended to build-fuzz/figures.txt.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-180}
jobs=${FUZZ_JOBS:-4}
bins="$top/build-fuzz/fuzzers"

fuzz_one() {
    local name=$1 bin="$bins/$1"
    local work="$top/build-fuzz/corpus/$name" artifacts="$top/build-fuzz/artifacts/$name"
    local log="$top/build-fuzz/$name.log" scratch="$top/build-fuzz/scratch/$name"
    mkdir -p "$work" "$artifacts" "$scratch"
    local seeds=()
    [ -d "$top/fuzz/corpus/$name" ] && seeds+=("$top/fuzz/corpus/$name")
    [ -d "$top/fuzz/regressions/$name" ] && seeds+=("$top/fuzz/regressions/$name")
    # In a folder of its own: some targets write temporary files in the current directory.
    (cd "$scratch" && exec "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" 2>"$log")
    local rc=$?
    local runs units
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    units=$(sed -n 's/^stat::new_units_added: *//p' "$log")
    local verdict=ok
    [ $rc -ne 0 ] && verdict="FAILED (exit $rc), see build-fuzz/$name.log and $artifacts"
    local line
    line="$(date -u +%FT%TZ) $name ${seconds}s executions=${runs:-?} new_units=${units:-?} corpus=$(ls "$work" | wc -l) $verdict"
    echo "$line"
    echo "$line" >>"$top/build-fuzz/figures.txt"
    [ $rc -eq 0 ]
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for bin in "$bins"/*; do [ -x "$bin" ] && names+=("$(basename "$bin")"); done
fi
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets in $bins (run make fuzz)"; exit 1; }
echo "fuzzing ${#names[@]} targets for ${seconds}s each, $jobs at a time"

status=0
running=0
for name in "${names[@]}"; do
    [ -x "$bins/$name" ] || { echo "$name: no such fuzz target"; status=1; continue; }
    fuzz_one "$name" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
