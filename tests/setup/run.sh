#!/usr/bin/env bash
# One scenario of the setup launcher, in a fresh folder: ./run.sh CASE
set -euo pipefail
case_name=$1
BIN="$KARSEL_BUILD_DIR/bin"
WORK=$(mktemp -d /tmp/kstXXXXXX)
cleanup() {
    [ -n "${holder:-}" ] && exec 3>&- || true
    [ -n "${engine_pid:-}" ] && wait "$engine_pid" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
unset KARSEL_FAULT KARSEL_DRIVE_C KARSEL_DRIVE_B KARSEL_SHOW

fail() { echo "FAIL: $*" >&2; exit 1; }
# The DOS name of a host folder under C: (the root).
dos_name() { echo "C:${1//\//\\}" | tr a-z A-Z; }

# The diskette: setup, its script and the engine; a data file for the engine to copy.
mkdir -p floppy/BIN win windows target
cp "$BIN/setup" floppy/SETUP
cp "$BIN/instx" floppy/BIN/INSTX.EXE
printf 'Read me first.\r\n' > floppy/README.TXT
printf '; what the engine copies\r\nREADME.TXT -> %s\\README.TXT\r\n' "$(dos_name "$WORK/target")" > floppy/SETUP.INF
export KARSEL_DRIVE_A="$WORK/floppy"
WINDIR=$(dos_name "$WORK/win")
export KARSEL_WINDIR="$WINDIR"
export KARSEL_WINDOWS="$WORK/windows"
export KARSEL_TRACE="$WORK/trace"
LOG="$WORK/win/INSTX.LOG"

# Waits until the engine's log says it finished (it runs on after setup has ended).
wait_finished() {
    for _ in $(seq 100); do
        grep -q '^finished' "$LOG" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "the engine did not finish"
}
line_of() { grep -n -m1 -F -- "$1" trace | cut -d: -f1; }
last_line_of() { grep -n -F -- "$1" trace | tail -1 | cut -d: -f1; }
no_engine() {
    sleep 0.2
    [ ! -e "$LOG" ] || fail "an engine was started"
    ! grep -q '^SETUP WinExec' trace || fail "setup started a program"
}
expect_message() {
    local want="Setup: There was an error copying files to your $WINDIR subdirectory. Please correct the problem and run Setup again."
    [ "$(cat err.txt)" = "$want" ] || fail "message box: $(cat err.txt)"
}

case $case_name in
from_diskette)
    (cd floppy && ./SETUP) 2> err.txt
    [ ! -s err.txt ] || fail "unexpected message: $(cat err.txt)"
    cmp -s floppy/SETUP.INF win/SETUP.INF || fail "SETUP.INF not copied"
    cmp -s floppy/BIN/INSTX.EXE win/INSTX.EXE || fail "INSTX.EXE not copied"
    wait_finished
    grep -qxF "started $WINDIR\\INSTX.EXE show 1" <(tr -d '\r' < "$LOG") || fail "engine not started from the Windows directory"
    grep -qxF "command line QXSET A:\\ $WINDIR\\SETUP.INF $WINDIR\\INSTX.EXE" <(tr -d '\r' < "$LOG") ||
        fail "engine command line: $(cat "$LOG")"
    cmp -s floppy/README.TXT target/README.TXT || fail "the engine did not copy its files"
    # The hourglass before the first copy, the arrow after the last close.
    wait=$(line_of "SETUP SetCursor IDC_WAIT")
    first=$(line_of "SETUP OpenFile A:\\SETUP.INF READ")
    last=$(last_line_of "SETUP _lclose")
    arrow=$(line_of "SETUP SetCursor IDC_ARROW")
    [ -n "$wait" ] && [ -n "$arrow" ] && [ "$wait" -lt "$first" ] && [ "$last" -lt "$arrow" ] ||
        fail "cursor order: wait=$wait first=$first last=$last arrow=$arrow"
    ;;
missing_engine)
    rm floppy/BIN/INSTX.EXE
    (cd floppy && ./SETUP) 2> err.txt
    [ ! -e win/SETUP.INF ] || fail "SETUP.INF left in the Windows directory"
    [ ! -e win/INSTX.EXE ] || fail "INSTX.EXE in the Windows directory"
    expect_message
    no_engine
    ;;
from_hard_disk)
    # setup in a folder on C:, started from another folder whose BIN holds the engine.
    mkdir -p hd here/BIN
    cp "$BIN/setup" hd/SETUP
    cp "$BIN/instx" here/BIN/INSTX.EXE
    cp floppy/SETUP.INF hd/SETUP.INF
    cp floppy/README.TXT hd/README.TXT
    (cd here && ../hd/SETUP) 2> err.txt
    wait_finished
    [ ! -e win/SETUP.INF ] && [ ! -e win/INSTX.EXE ] || fail "files were copied from a hard disk"
    ! grep -q '^SETUP OpenFile' trace || fail "setup opened files"
    grep -qxF "started $(dos_name "$WORK/here")\\BIN\\INSTX.EXE show 1" <(tr -d '\r' < "$LOG") ||
        fail "engine not started from BIN of the current directory: $(cat "$LOG")"
    grep -qxF "command line QXSET $(dos_name "$WORK/hd")\\" <(tr -d '\r' < "$LOG") || fail "command line: $(cat "$LOG")"
    ;;
engine_running)
    # An engine that waits, its window minimised; a second setup brings it forward.
    mkfifo hold
    KARSEL_SHOW=7 "$BIN/instx" QXSET 'A:\' 'A:\SETUP.INF' --wait < hold 2> engine-err.txt &
    engine_pid=$!
    exec 3> hold
    holder=1
    for _ in $(seq 100); do
        ls windows/*.win >/dev/null 2>&1 && break
        sleep 0.05
    done
    win_file=$(ls windows/*.win) || fail "the engine registered no window"
    grep -qx 'iconic 1' "$win_file" || fail "the engine's window is not minimised"
    (cd floppy && ./SETUP) 2> err.txt
    [ ! -e win/SETUP.INF ] && [ ! -e win/INSTX.EXE ] || fail "files were copied"
    grep -qx 'iconic 0' "$win_file" || fail "window not restored"
    grep -qx 'raised 1' "$win_file" || fail "window not raised"
    grep -qx 'show 9' "$win_file" || fail "window not shown with the restore command"
    ! grep -q '^SETUP WinExec' trace || fail "a second engine was started"
    exec 3>&-
    holder=
    wait "$engine_pid"
    engine_pid=
    [ ! -e "$win_file" ] || fail "the window stays after the engine ended"
    ;;
copy_fails)
    # The engine's copy comes up short halfway: neither copy is made, and copies installed
    # before stay as they were (both are put in place together or not at all).
    (cd floppy && KARSEL_FAULT='write:2@INSTX.EXE' ./SETUP) 2> err.txt
    [ ! -e win/SETUP.INF ] || fail "SETUP.INF left behind"
    [ ! -e win/INSTX.EXE ] || fail "INSTX.EXE left behind"
    expect_message
    no_engine
    for fault in write:2@INSTX.EXE rename:1@INSTX.EXE commit:1@SETUP.INF; do
        echo OLD-INF > win/SETUP.INF
        echo OLD-ENGINE > win/INSTX.EXE
        rm -f trace
        (cd floppy && KARSEL_FAULT=$fault ./SETUP) 2> err.txt
        [ "$(cat win/SETUP.INF)" = OLD-INF ] && [ "$(cat win/INSTX.EXE)" = OLD-ENGINE ] ||
            fail "an installed copy changed under $fault"
        [ "$(ls win | wc -l)" = 2 ] || fail "a file was left under $fault: $(ls win)"
        expect_message
        no_engine
    done
    ;;
no_buffer)
    (cd floppy && KARSEL_FAULT='alloc:1' ./SETUP) 2> err.txt
    expect_message
    [ ! -e win/SETUP.INF ] && [ ! -e win/INSTX.EXE ] || fail "files were copied"
    no_engine
    ;;
guard)
    set +e
    "$BIN/instx" NOTQX 'A:\' 2> err.txt
    status=$?
    set -e
    [ "$status" = 2 ] || fail "status $status without the guard keyword"
    [ ! -e "$LOG" ] && ! ls windows/*.win >/dev/null 2>&1 || fail "the engine ran without its guard keyword"
    ;;
*) fail "no case $case_name" ;;
esac
echo "ok $case_name"
