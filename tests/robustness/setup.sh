#!/usr/bin/env bash
# setup under injected faults: every write and close of the two copies it makes into the
# Windows directory (and every close of their sources) fails in turn. Either both copies are
# whole and the engine is started, or the message box is shown, both copies are gone and no
# engine is started.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox /tmp/ksrXXXXXX

dos_name() { echo "C:${1//\//\\}" | tr a-z A-Z; }
mkdir -p floppy/BIN windows
cp "$BIN/setup" floppy/SETUP
cp "$BIN/instx" floppy/BIN/INSTX.EXE
printf '; nothing to copy\r\n' > floppy/SETUP.INF
export KARSEL_DRIVE_A="$WORK/floppy"
WINDIR=$(dos_name "$WORK/win")
export KARSEL_WINDIR="$WINDIR"
export KARSEL_WINDOWS="$WORK/windows"
export KARSEL_TRACE="$WORK/calls"
MESSAGE="Setup: There was an error copying files to your $WINDIR subdirectory. Please correct the problem and run Setup again."

# launch [FAULT]: one run of setup from the diskette into an empty Windows directory.
launch() {
    rm -rf win calls
    mkdir win
    (cd floppy && KARSEL_FAULT="${1:-}" ./SETUP) 2> err.txt
}
launch
[ ! -s err.txt ] || fail "clean run: $(cat err.txt)"
trace_ops trace.txt launch
plans=$(
    fault_plans trace.txt INSTX.EXE write close
    fault_plans trace.txt SETUP.INF write close
)
[ -n "$plans" ] || fail "nothing to sweep"
for plan in $plans; do
    launch "$plan"
    [ -z "${SWEEP_VERBOSE:-}" ] || echo "$plan: $(cat err.txt)"
    if [ -s err.txt ]; then
        [ "$(cat err.txt)" = "$MESSAGE" ] || fail "message under $plan: $(cat err.txt)"
        [ ! -e win/SETUP.INF ] && [ ! -e win/INSTX.EXE ] || fail "a copy left behind under $plan"
        ! grep -q '^SETUP WinExec' calls || fail "engine started after a failed copy under $plan"
    else
        cmp -s floppy/SETUP.INF win/SETUP.INF || fail "silent run with a damaged SETUP.INF under $plan"
        cmp -s floppy/BIN/INSTX.EXE win/INSTX.EXE || fail "silent run with a damaged INSTX.EXE under $plan"
        grep -q '^SETUP WinExec' calls || fail "engine not started under $plan"
    fi
done
