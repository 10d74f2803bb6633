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
CASES="$SRC/tests/cases/menu"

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
    expect "Making .MP on path: \r\nFrom: $WORK/karsel.mu\r\nDone\r\n"
    [ -f KARSEL.MP ] || fail "no KARSEL.MP in the current directory"
    ;;
dat_three)
    printf 'Use: mpbuild SRC [DST]\r\nTarget: \r\nSource: \r\n' > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect 'Use: mpbuild SRC [DST]'
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Target: \r\nSource: karsel.mu\r\nDone\r\n'
    ;;
dat_lf_only)
    # LF-only line ends: the whole file is one line, cut to 80 characters.
    { printf 'first\nsecond\n'; printf 'x%.0s' $(seq 90); printf '\n'; } > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect "firstsecond$(printf 'x%.0s' $(seq 69))"
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Making .MP on path: \r\nFrom: karsel.mu\r\nDone\r\n'
    ;;
dat_last_line)
    printf '1\r\n2\r\n3\r\n4 \r\n5 \r\nAll fine' > MPBUILD.DAT
    printf 'junk' > broken.mu
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect '2\r\n3karsel.mu\r\n4 \r\n'
    "$BIN/mpbuild" broken.mu > screen.txt
    expect '2\r\n3broken.mu\r\n5 broken.mu\r\nAll fine92'
    ;;
dat_ctrl_z)
    printf 'Usage!\r\n\x1AMaking\r\n' > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect 'Usage!'
    "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Making .MP on path: \r\nFrom: karsel.mu\r\nDone\r\n'
    ;;
dat_long_line)
    { printf 'y%.0s' $(seq 81); printf '\r\n'; } > MPBUILD.DAT
    "$BIN/mpbuild" > screen.txt
    expect "$(printf 'y%.0s' $(seq 80))"
    ;;
missing_source)
    "$BIN/mpbuild" nosuch.mu > screen.txt
    expect 'Making .MP on path: \r\nFrom: nosuch.mu\r\nError: .MP not made. Error with path: nosuch.mu\r\nFile status=2'
    ;;
not_resource)
    printf 'plain text, no menu file' > text.mu
    "$BIN/mpbuild" text.mu > screen.txt
    expect 'Making .MP on path: \r\nFrom: text.mu\r\nError: .MP not made. Error with path: text.mu\r\nFile status=92'
    ;;
missing_target)
    "$BIN/mpbuild" karsel.mu nodir > screen.txt
    expect 'Making .MP on path: nodir\r\nFrom: karsel.mu\r\nError: .MP not made. Error with path: nodir\r\nFile status=3'
    ;;
disk_full)
    # The first resource's data comes up short: a full disk during the copy.
    KARSEL_FAULT='write:2=0@KARSEL.MP' "$BIN/mpbuild" karsel.mu > screen.txt
    expect 'Making .MP on path: \r\nFrom: karsel.mu\r\nError: .MP not made. Error with path: . \r\nFile status=29'
    ;;
case_empty_target)
    # A menu file made outside the project, no target: message 2 is followed by the empty path,
    # with the built-in messages and with message 2 taken from MPBUILD.DAT.
    cp "$CASES/mp-empty-target-dot/m.mu" .
    "$BIN/mpbuild" m.mu > screen.txt
    expect 'Making .MP on path: \r\nFrom: m.mu\r\nDone\r\n'
    [ -f M.MP ] || fail "no M.MP in the current directory"
    printf 'Use it so\r\nInto [\r\n' > MPBUILD.DAT
    "$BIN/mpbuild" m.mu > screen.txt
    expect 'Into [\r\nFrom: m.mu\r\nDone\r\n'
    ;;
case_short_read)
    # A resource whose data run past the end of the source: the read brings some bytes, so the
    # failure shows the status the read left, 0.
    cp "$CASES/mp-short-read-status/p.mu" .
    mkdir out
    "$BIN/mpbuild" p.mu out > screen.txt
    expect 'Making .MP on path: out\r\nFrom: p.mu\r\nError: .MP not made. Error with path: out\r\nFile status=0'
    ;;
stale_target)
    # An older .MP from another menu file is in the target folder. When the new one cannot be
    # created, written or put in place, the run fails with the DOS error and never says "Done"
    # over the old file, which stays as it was.
    { cat "$SRC/demo/karsel.mudesc"; echo "defaults-byte 5 77"; } > old.mudesc
    "$BIN/mkmenu" old.mudesc old.mu
    mkdir out clean
    "$BIN/mpbuild" old.mu out > /dev/null
    mv out/OLD.MP out/KARSEL.MP
    cp out/KARSEL.MP old.mp
    "$BIN/mpbuild" karsel.mu clean > /dev/null
    cmp -s old.mp clean/KARSEL.MP && fail "the old and new .MP files do not differ"
    for fault in create:1/5 create:1=3/3 write:1=0/29 rename:1/5; do
        status=${fault#*/}; fault=${fault%/*}
        KARSEL_FAULT="$fault@KARSEL.MP" "$BIN/mpbuild" karsel.mu out > screen.txt
        expect "Making .MP on path: out\r\nFrom: karsel.mu\r\nError: .MP not made. Error with path: out\r\nFile status=$status"
        cmp -s old.mp out/KARSEL.MP || fail "old .MP changed under $fault"
    done
    "$BIN/mpbuild" karsel.mu out > screen.txt
    expect 'Making .MP on path: out\r\nFrom: karsel.mu\r\nDone\r\n'
    cmp -s clean/KARSEL.MP out/KARSEL.MP || fail "a clean run over the old .MP differs from a fresh one"
    ;;
long_paths)
    # A path over 64 characters to a file or folder that exists, and a command line over 126
    # characters cut inside a path: messages 5 and 6 with the path whole, then the limit
    # passed; no .MP is made anywhere.
    deep=$(printf 'd%.0s' $(seq 61))
    mkdir -p "$deep/out" && cp karsel.mu "$deep/"
    name='Name too long: at most 64 characters\r\n'
    "$BIN/mpbuild" "$deep/karsel.mu" > screen.txt
    expect "Making .MP on path: \r\nFrom: $deep/karsel.mu\r\nError: .MP not made. Error with path: $deep/karsel.mu\r\nFile status=3\r\n$name"
    "$BIN/mpbuild" karsel.mu "$deep/out" > screen.txt
    expect "Making .MP on path: $deep/out\r\nFrom: karsel.mu\r\nError: .MP not made. Error with path: $deep/out\r\nFile status=3\r\n$name"
    tail='Command line too long: at most 126 characters\r\n'
    # Both paths fit their fields (64 and 62 characters) but not the tail (127).
    d54=$(printf 'e%.0s' $(seq 54)); mkdir -p "$d54/out4567" && cp karsel.mu "$d54/"
    "$BIN/mpbuild" "$d54/karsel.mu" "$d54/out4567" > screen.txt
    expect "Making .MP on path: $d54/out4567\r\nFrom: $d54/karsel.mu\r\nError: .MP not made. Error with path: $d54/out4567\r\nFile status=3\r\n$tail"
    [ -z "$(find . -iname '*.mp')" ] || fail "a .MP was made: $(find . -iname '*.mp')"
    # Run from the folder, the same files are in reach.
    (cd "$deep" && "$BIN/mpbuild" karsel.mu out > ../screen.txt)
    expect 'Making .MP on path: out\r\nFrom: karsel.mu\r\nDone\r\n'
    ;;
*) fail "unknown case $case_name" ;;
esac
