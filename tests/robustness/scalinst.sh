#!/usr/bin/env bash
# scalinst under injected faults and sudden kills, installing a two-disk package made by mkpkg:
# ./scalinst.sh faults-catalogue|faults-fonts|kills
#   faults: every write, close, rename and commit of the catalogue, the list file, the subset
#           fonts and the copies from the package fails in turn (positions sampled). Each run
#           either completes with every file as a clean run makes it, or names what failed
#           (a stop, or a typeface that is not available) with no damaged font left and the
#           catalogue and list file whole.
#   kills:  the run is killed (SIGKILL) at every operation on the new catalogue and list file
#           (create, writes, commit, close, the rename and the step after), and at sampled
#           points elsewhere, then by real signals after varying sleeps;
#           FONTS.FNX and SCALINST.DAT are always one of the states a clean run passes through.
set -euo pipefail
case_name=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox

"$BIN/mkpkg" "$KARSEL_SOURCE_DIR/tests/scalinst/data/two-disk.pkg" pk > /dev/null
ARGS="-b=$WORK/pk/merged,ascii,$WORK/inst"
FONTS="VER0.SKO ECS0.SKO"
fresh() { rm -rf inst; cp -r pk/host inst; }
# install [FAULT]: one batch run into a fresh host directory.
run_scalinst() { exec "$BIN/scalinst" "$ARGS" > screen.txt 2>&1; }
install() {
    fresh
    set +e
    (KARSEL_FAULT="${1:-}" run_scalinst) 2> /dev/null
    status=$?
    set -e
}

install
[ $status = 0 ] || fail "clean run: exit $status"
mkdir clean
cp inst/FONTS.FNX inst/SCALINST.DAT clean/
for f in $FONTS; do cp "inst/$f" clean/; done
fresh
trace_ops trace.txt "$BIN/scalinst" "$ARGS"

# The states of the catalogue and the list file: the host's, the one after each replacement
# (seen by killing the run just after each rename), and the last.
HOST=inst
STATE_FILES="FONTS.FNX SCALINST.DAT"
mkdir states
cp pk/host/FONTS.FNX states/FONTS.FNX.old
cp pk/host/SCALINST.DAT states/SCALINST.DAT.old
cp clean/FONTS.FNX states/FONTS.FNX.new
cp clean/SCALINST.DAT states/SCALINST.DAT.new
keep_states install
"$BIN/fnxdump" states/FONTS.FNX.old > /dev/null
for s in states/FONTS.FNX.*; do "$BIN/fnxdump" "$s" > /dev/null || fail "state $s is no catalogue"; done

# judge WHAT: the outcome of one run under a fault.
judge() {
    whole FONTS.FNX "$1"
    whole SCALINST.DAT "$1"
    local f
    if grep -q '^Typeface installation completed\.$' screen.txt; then
        [ $status = 0 ] || fail "completed with exit $status ($1)"
        if ! grep -q 'are not available for KRSL' screen.txt; then
            for f in FONTS.FNX SCALINST.DAT $FONTS; do
                cmp -s "inst/$f" "clean/$f" || fail "success reported but $f differs from a clean run ($1)"
            done
            return 0
        fi
        for f in $FONTS; do
            if grep -q "$f are not available" screen.txt; then
                [ ! -e "inst/$f" ] || fail "failed font $f left ($1)"
            else
                cmp -s "inst/$f" "clean/$f" || fail "font $f reported made but damaged or missing ($1)"
            fi
        done
        return 0
    fi
    [ $status = 1 ] || { cat screen.txt >&2; fail "run neither completed nor stopped with status 1 ($1)"; }
    grep -q '^Install fatal error [0-9]* - ' screen.txt ||
        grep -q 'Typeface installation begun, but not completed successfully' screen.txt ||
        { cat screen.txt >&2; fail "stop without a message ($1)"; }
    for f in $FONTS; do
        [ ! -e "inst/$f" ] || cmp -s "inst/$f" "clean/$f" || fail "damaged font $f left after a stop ($1)"
    done
}

case $case_name in
faults-catalogue | faults-fonts)
    plans=$(
        if [ "$case_name" = faults-catalogue ]; then
            fault_plans trace.txt FONTS.FNX write close rename commit
            fault_plans trace.txt SCALINST.DAT write close rename commit
            SWEEP_MAX=3 fault_plans trace.txt FONTS.FNX seek
            SWEEP_MAX=3 fault_plans trace.txt SCALINST.DAT seek
        else
            for f in $FONTS; do fault_plans trace.txt "$f" write close rename commit; done
            for f in DELTA.SKF DELTA.TDF ECHO.SKF ECHO.TDF; do fault_plans trace.txt "$f" write close; done
        fi
    )
    [ -n "$plans" ] || fail "nothing to sweep"
    for plan in $plans; do
        install "$plan"
        judge "$plan"
        [ -z "${SWEEP_VERBOSE:-}" ] || echo "$plan: exit $status, $(grep -E 'fatal error|^Warning' screen.txt | tr '\n' ' ')"
    done
    ;;
kills)
    kill_sweep fresh run_scalinst 0 FONTS.FNX SCALINST.DAT
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
