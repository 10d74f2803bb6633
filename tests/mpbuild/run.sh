#!/usr/bin/env bash
# One scenario of mpbuild, run in a fresh folder: ./run.sh CASE
set -euo pipefail
case_name=$1
BIN="$KARSEL_BUILD_DIR/bin"
SRC="$KARSEL_SOURCE_DIR"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
unset KARSEL_FAULT KARSEL_DRIVE_C

fail() { echo "FAIL: $*" >&2; exit 1; }
# expect TEXT: the console output (screen.txt) must be exactly TEXT (printf escapes).
expect() {
    printf "$1" > expected.txt
    cmp -s expected.txt screen.txt || { diff <(od -c expected.txt) <(od -c screen.txt) | head -20 >&2; fail "$case_name"; }
}
usage='[path]MPBUILD [source path]menufilename.mu [target path]'

"$BIN/mkmenu" "$SRC/demo/karsel.mudesc" karsel.mu

case $case_name in
usage)
    "$BIN/mpbuild" > screen.txt
    expect "$usage"
    ;;
made)
    mkdir out
    "$BIN/mpbuild" karsel.mu out > screen.txt
    expect 'Making .MP on path: out\r\nFrom: karsel.mu\r\nDone\r\n'
    "$BIN/rscdump" out/KARSEL.MP > listing.txt || fail "rscdump refused the .MP file"
    ;;
no_target)
    # No target: the .MP file goes into the current directory, which the messages call ".".
    "$BIN/mpbuild" "$WORK/karsel.mu" > screen.txt
    expect "Making .MP on path: .\r\nFrom: $WORK/karsel.mu\r\nDone\r\n"
    [ -f KARSEL.MP ] || fail "no KARSEL.MP in the current directory"
    ;;
dat_three)
    printf 'Use: mpbuild SRC [DST]\r\nTarget: \r\nSource: \r\n' > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect 'Use: mpbuild SRC [DST]'
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Target: .\r\nSource: karsel.mu\r\nDone\r\n'
    ;;
dat_lf_only)
    # LF-only line ends: the whole file is one line, cut to 80 characters.
    { printf 'first\nsecond\n'; printf 'x%.0s' $(seq 90); printf '\n'; } > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect "firstsecond$(printf 'x%.0s' $(seq 69))"
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Making .MP on path: .\r\nFrom: karsel.mu\r\nDone\r\n'
    ;;
dat_last_line)
    printf '1\r\n2\r\n3\r\n4 \r\n5 \r\nAll fine' > MPBUILD.DAT
    printf 'junk' > broken.mu
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect '2.\r\n3karsel.mu\r\n4 \r\n'
    "$BIN/mpbuild" broken.mu > screen.txt
    expect '2.\r\n3broken.mu\r\n5 broken.mu\r\nAll fine92'
    ;;
dat_ctrl_z)
    printf 'Usage!\r\n\x1AMaking\r\n' > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect 'Usage!'
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Making .MP on path: .\r\nFrom: karsel.mu\r\nDone\r\n'
    ;;
dat_long_line)
    { printf 'y%.0s' $(seq 81); printf '\r\n'; } > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect "$(printf 'y%.0s' $(seq 80))"
    ;;
missing_source)
    "$BIN/mpbuild" nosuch.mu > screen.txt
    expect 'Making .MP on path: .\r\nFrom: nosuch.mu\r\nError: .MP not made. Error with path: nosuch.mu\r\nFile status=2'
    ;;
not_resource)
    printf 'plain text, no menu file' > text.mu
    "$BIN/mpbuild" text.mu > screen.txt
    expect 'Making .MP on path: .\r\nFrom: text.mu\r\nError: .MP not made. Error with path: text.mu\r\nFile status=92'
    ;;
missing_target)
    "$BIN/mpbuild" karsel.mu nodir > screen.txt
    expect 'Making .MP on path: nodir\r\nFrom: karsel.mu\r\nError: .MP not made. Error with path: nodir\r\nFile status=3'
    ;;
disk_full)
    # The first resource's data comes up short: a full disk during the copy.
    KARSEL_FAULT='write:2=0@KARSEL.MP' "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Making .MP on path: .\r\nFrom: karsel.mu\r\nError: .MP not made. Error with path: . \r\nFile status=29'
    ;;
*) fail "unknown case $case_name" ;;
esac
