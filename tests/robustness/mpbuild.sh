#!/usr/bin/env bash
# mpbuild under injected faults: every write, seek and close of the .MP fails in turn. A run
# that says "Done" must leave the .MP exactly as a clean run makes it; any other run must say
# ".MP not made" with the file status.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox

"$BIN/mkmenu" "$KARSEL_SOURCE_DIR/demo/karsel.mudesc" karsel.mu
mkdir out
"$BIN/mpbuild" karsel.mu out > /dev/null
mv out/KARSEL.MP clean.mp
trace_ops trace.txt "$BIN/mpbuild" karsel.mu out
plans=$(fault_plans trace.txt KARSEL.MP write seek close)
[ -n "$plans" ] || fail "nothing to sweep"
for plan in $plans; do
    rm -f out/KARSEL.MP
    KARSEL_FAULT="$plan" "$BIN/mpbuild" karsel.mu out > screen.txt
    if grep -q '^Done' screen.txt; then
        cmp -s out/KARSEL.MP clean.mp || fail "Done with a damaged .MP under $plan"
    else
        grep -q 'Error: .MP not made. Error with path: out' screen.txt && grep -q 'File status=[1-9]' screen.txt ||
            fail "no failure report under $plan: $(cat screen.txt)"
    fi
done
