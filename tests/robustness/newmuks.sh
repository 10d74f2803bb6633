#!/usr/bin/env bash
# newmuks under injected faults: ./newmuks.sh spec|menu
#   spec: every write, seek and close of the MenuSpec text in write mode fails in turn;
#   menu: every write, seek and close of the new menu file in build mode fails in turn
#         (positions sampled).
# newmuks has no success message: a run that says nothing must leave the file exactly as a
# clean run makes it; otherwise it must say "Cannot write:" or "Cannot create:" with the name,
# and a failed build leaves no new menu file behind.
set -euo pipefail
case_name=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox

"$BIN/mkmenu" "$KARSEL_SOURCE_DIR/tests/newmuks-build/seed.mudesc" seed.mu
cp seed.mu seed.orig
# The screen without the progress characters (each one is followed by a backspace).
said() { sed -e 's/[|/\\-]\x08//g' screen.txt | tr -d '\r'; }

case $case_name in
spec)
    "$BIN/newmuks" seed.mu TREE.TXT > /dev/null
    mv TREE.TXT clean.txt
    trace_ops trace.txt "$BIN/newmuks" seed.mu TREE.TXT
    for plan in $(fault_plans trace.txt TREE.TXT write seek close); do
        rm -f TREE.TXT
        KARSEL_FAULT="$plan" "$BIN/newmuks" seed.mu tree.txt > screen.txt
        case "$(said)" in
        '') cmp -s TREE.TXT clean.txt || fail "silent run left a damaged text under $plan" ;;
        'Cannot write: tree.txt' | 'Cannot create: tree.txt'*) ;;
        *) said >&2; fail "unexpected report under $plan" ;;
        esac
    done
    ;;
menu)
    "$BIN/newmuks" seed.mu TREE.TXT > /dev/null
    "$BIN/newmuks" seed.mu TREE.TXT NEW.MU > /dev/null
    mv NEW.MU clean.mu
    trace_ops trace.txt "$BIN/newmuks" seed.mu TREE.TXT NEW.MU
    for plan in $(fault_plans trace.txt NEW.MU write seek close); do
        rm -f NEW.MU
        KARSEL_FAULT="$plan" "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
        case "$(said)" in
        '') cmp -s NEW.MU clean.mu || fail "silent run left a damaged menu file under $plan" ;;
        'Cannot create: new.MU') [ ! -e NEW.MU ] || fail "failed build left NEW.MU under $plan" ;;
        *) said >&2; fail "unexpected report under $plan" ;;
        esac
        cmp -s seed.mu seed.orig ||
            fail "seed changed under $plan"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
