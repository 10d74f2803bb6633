#!/usr/bin/env bash
# One installer case on a fresh copy of its folder: ./run.sh AREA/CASE (for example
# outline/skip-token-e200). Each case states what it must give; any other outcome fails.
set -euo pipefail
case_name=$1
BIN="$KARSEL_BUILD_DIR/bin"
HERE="$KARSEL_SOURCE_DIR/tests/cases/$case_name"
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
unset KARSEL_FAULT KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C KARSEL_DRIVE_G
cp -r "$HERE"/. "$WORK"/
chmod -R u+w "$WORK"
cd "$WORK"

fail() { echo "FAIL: $*" >&2; exit 1; }
# contains FILE TEXT: the file holds the text (which may span lines).
contains() { [[ "$(cat "$1")" == *"$2"* ]] || { cat "$1" >&2; fail "$1 lacks: $2"; }; }
lacks() { [[ "$(cat "$1")" != *"$2"* ]] || { cat "$1" >&2; fail "$1 holds: $2"; }; }
# has NAME: a file of that name is here, in any case (new files are made in upper case).
has() { ls | grep -qix -- "$1" || fail "$1 not written"; }
hasnot() { ! ls | grep -qix -- "$1" || fail "$1 is there"; }
expect_exit() { [ "$1" = "$2" ] || fail "exit status $1, expected $2"; }
same_bytes() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }
run() { set +e; "$@" > out.txt 2> err.txt; status=$?; set -e; }

case $case_name in
outline/skip-token-e200)
    # A skip token is two words: the second is passed over whatever it holds (a valid line in
    # character 65, no token at all in character 66).
    run "$BIN/runjob" skip.job .
    expect_exit $status 0
    has skip.sfo
    hasnot error.log
    run "$BIN/runjob" skip65.job .
    expect_exit $status 0
    run "$BIN/gcodump" skip65.sfo
    expect_exit $status 0
    contains out.txt $'char 0 id 65 width 500 at 0\n  move 0 0\n  line 100 100\n  end'
    run "$BIN/gcodump" skip.sfo
    contains out.txt $'char 1 id 66 width 500 at 6\n  move 0 0\n  line 100 100\n  end'
    ;;
*)
    fail "no case $case_name"
    ;;
esac
echo "ok $case_name"
