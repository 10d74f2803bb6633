#!/usr/bin/env bash
# setup and its engine over files installed earlier, under every injected fault and kill:
# ./setup.sh setup|instx
#   setup: setup copies SETUP.INF and the engine from the diskette over the earlier copies in
#          the Windows directory and starts the engine (here a stand-in script, so that the
#          faults reach setup alone). Success: no message box, engine started. A failure is
#          the one message box and no engine; the two copies are then both old or both new.
#   instx: the engine copies the two files its script lists over earlier copies in a target
#          folder. Exit 0 is success, exit 1 a failure (its log says which copy).
# Drive A: is the diskette folder and C: the work folder; the Windows directory is C:\WIN.
set -euo pipefail
MODE=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
FLOW=$MODE
# The window registry and the Windows call trace are scratch; the engine appends to its log.
IGNORE="windows/* calls win/INSTX.LOG"
LINK_DIRS=win
MESSAGE='Setup: There was an error copying files to your C:\WIN subdirectory. Please correct the problem and run Setup again.'

# in_dos CMD...: CMD with the drives and the Windows settings of the work folder (the current one).
in_dos() {
    local w=$PWD
    (cd "${DIR:-.}" && KARSEL_DRIVE_A="$w/floppy" KARSEL_DRIVE_C="$w" KARSEL_WINDIR='C:\WIN' \
        KARSEL_WINDOWS="$w/windows" KARSEL_TRACE="$w/calls" exec "$@")
}

case $MODE in
setup)
    fixture() {
        mkdir -p floppy/BIN win windows
        ln -s "$BIN/setup" floppy/SETUP
        printf '#!/bin/sh\n# setup engine, version 2\nexit 0\n' > floppy/BIN/INSTX.EXE
        printf '; script, version 2\r\n' > floppy/SETUP.INF
        printf '#!/bin/sh\n# setup engine, version 1\nexit 0\n' > win/INSTX.EXE
        printf '; script, version 1\r\n' > win/SETUP.INF
    }
    run_flow() { DIR=floppy in_dos ./SETUP > "$RUN/out.txt" 2> "$RUN/err.txt"; }
    outcome() {
        local started=
        grep -q '^SETUP WinExec' "$RUN/work/calls" 2> /dev/null && started=1
        if [ ! -s "$RUN/err.txt" ] && [ -n "$started" ]; then
            echo success
        elif [ "$(cat "$RUN/err.txt")" = "$MESSAGE" ] && [ -z "$started" ]; then
            echo failure
        else
            echo unknown
        fi
    }
    # A failed setup leaves both copies old or both new, never one of each.
    judge_extra() {
        [ "$1" = fault ] || return 0
        local f state=
        for f in SETUP.INF INSTX.EXE; do
            [ -f "$RUN/work/win/$f" ] || return 0
            if same "$RUN/work/win/$f" "$SWEEP_FIX/tpl/work/win/$f"; then state="${state}old "
            elif same "$RUN/work/win/$f" "$SWEEP_FIX/states/final/win/$f"; then state="${state}new "
            else state="${state}other "
            fi
        done
        case $state in
        'old old ' | 'new new ') ;;
        *) problem other "the copies are not both old or both new: $state" ;;
        esac
    }
    ;;
instx)
    LINK_DIRS=target
    fixture() {
        mkdir -p floppy win windows target
        printf '; what the engine copies\r\nREADME.TXT -> C:\\TARGET\\README.TXT\r\nDATA.BIN -> C:\\TARGET\\DATA.BIN\r\n' > floppy/SETUP.INF
        printf 'Read me first, version 2.\r\n' > floppy/README.TXT
        seq 1 2500 > floppy/DATA.BIN
        printf 'Read me first, version 1.\r\n' > target/README.TXT
        seq 2 1800 > target/DATA.BIN
    }
    run_flow() { in_dos "$BIN/instx" QXSET 'A:\' > "$RUN/out.txt" 2> "$RUN/err.txt"; }
    outcome() {
        case $STATUS in
        0) [ ! -s "$RUN/err.txt" ] && echo success || echo unknown ;;
        1) [ ! -s "$RUN/err.txt" ] && echo failure || echo unknown ;;
        *) echo unknown ;;
        esac
    }
    ;;
*)
    fail "unknown case $MODE"
    ;;
esac

sweep_main "$@"
