#!/usr/bin/env bash
# wrpsave under injected faults: every write, seek and close of the compressed worksheet
# fails in turn, for a plain and an enciphered sheet made by mkrecords. A run that exits 0 must
# leave the file exactly as a clean run makes it; otherwise it exits 1 with a message naming
# the output file.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox

"$BIN/mkrecords" --generate 3000 --seed 5 sheet.rec
printf 'Secret7\n' > pw.txt
for opts in "" "--password-file pw.txt -e -f short"; do
    # shellcheck disable=SC2086
    "$BIN/wrpsave" $opts sheet.rec CLEAN.WRP
    # shellcheck disable=SC2086
    trace_ops trace.txt "$BIN/wrpsave" $opts sheet.rec OUT.WRP
    for plan in $(fault_plans trace.txt OUT.WRP write seek close); do
        rm -f OUT.WRP
        set +e
        # shellcheck disable=SC2086
        KARSEL_FAULT="$plan" "$BIN/wrpsave" $opts sheet.rec OUT.WRP 2> err.txt
        status=$?
        set -e
        case $status in
        0) cmp -s OUT.WRP CLEAN.WRP || fail "exit 0 with a damaged worksheet under $plan ($opts)" ;;
        1) grep -q 'OUT.WRP' err.txt || fail "failure without a message naming the file under $plan: $(cat err.txt)" ;;
        *) fail "exit $status under $plan ($opts)" ;;
        esac
    done
done
