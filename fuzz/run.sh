#!/usr/bin/env bash
# Runs every libFuzzer target built in build-fuzz/fuzz for FUZZ_SECONDS each (default 180),
# starting from fuzz/corpus/NAME and keeping what it learns in build-fuzz/corpus/NAME.
# A crash, leak or time-out is saved in build-fuzz/artifacts/NAME: copy it into
# fuzz/regressions/NAME once fixed, so that `make test` replays it for ever.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-180}
status=0
for bin in "$top"/build-fuzz/fuzz/*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    case "$name" in replay_*) continue ;; esac
    work="$top/build-fuzz/corpus/$name"
    artifacts="$top/build-fuzz/artifacts/$name"
    mkdir -p "$work" "$artifacts"
    seeds=()
    [ -d "$top/fuzz/corpus/$name" ] && seeds+=("$top/fuzz/corpus/$name")
    [ -d "$top/fuzz/regressions/$name" ] && seeds+=("$top/fuzz/regressions/$name")
    echo "=== fuzz $name for ${seconds}s"
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" 2>"$top/build-fuzz/$name.log"
    rc=$?
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$top/build-fuzz/$name.log" | sed "s/^/$name: /"
    if [ $rc -ne 0 ]; then
        echo "$name: FAILED (exit $rc), see build-fuzz/$name.log and $artifacts"
        status=1
    fi
done
exit $status
