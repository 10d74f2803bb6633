#!/usr/bin/env bash
# The scalable font tools on real files: ./run.sh CASE
set -euo pipefail
case_name=$1
BIN="$KARSEL_BUILD_DIR/bin"
DATA="$KARSEL_SOURCE_DIR/tests/skf/data"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_exit() { [ "$1" = "$2" ] || fail "exit status $1, expected $2"; }
contains() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }

case "$case_name" in
help)
    for tool in mkskf skfdump; do
        "$BIN/$tool" --help > out.txt
        contains out.txt "usage: $tool"
    done
    rc=0; "$BIN/skfdump" > /dev/null 2>&1 || rc=$?
    expect_exit "$rc" 2
    ;;
golden)
    # The sample font's whole dump, byte for byte.
    "$BIN/mkskf" "$DATA/sample.skfdesc" sample.skf
    "$BIN/skfdump" sample.skf > dump.txt
    cmp -s "$DATA/sample.dump" dump.txt || { diff "$DATA/sample.dump" dump.txt | head -30 >&2; fail "dump differs"; }
    "$BIN/skfdump" --check sample.skf > check.txt
    [ "$(cat check.txt)" = "check ok" ] || fail "check-only output: $(cat check.txt)"
    ;;
inconsistent)
    # A font whose format identifier lost its CR LF, and one cut short: both fail the check.
    "$BIN/mkskf" "$DATA/sample.skfdesc" sample.skf
    cp sample.skf bent.skf
    printf ' ' | dd of=bent.skf bs=1 seek=4 conv=notrunc 2>/dev/null
    rc=0; "$BIN/skfdump" bent.skf > out.txt || rc=$?
    expect_exit "$rc" 1
    contains out.txt "check failed at 4: format identifier lacks CR LF and two zero bytes"
    head -c 300 sample.skf > short.skf
    rc=0; "$BIN/skfdump" short.skf > out.txt || rc=$?
    expect_exit "$rc" 1
    contains out.txt "check failed at 300: font shorter than its header"
    rc=0; "$BIN/skfdump" missing.skf 2> err.txt || rc=$?
    expect_exit "$rc" 1
    contains err.txt "skfdump: cannot open missing.skf"
    ;;
description_error)
    # mkskf names the line at fault and writes nothing.
    printf 'first 0\nchar 0 id=1 width=2\nchar 0 id=2 width=2\n' > bad.txt
    rc=0; "$BIN/mkskf" bad.txt out.skf 2> err.txt || rc=$?
    expect_exit "$rc" 1
    contains err.txt "mkskf: bad.txt:3: characters must come in rising index order"
    [ ! -e out.skf ] || fail "out.skf written"
    printf 'first 0\nchar 0 id=1 width=2 x=5\n' | { rc=0; "$BIN/mkskf" - out.skf 2> err.txt || rc=$?; expect_exit "$rc" 1; }
    contains err.txt "character 0: this character needs 1 zones"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok $case_name"
