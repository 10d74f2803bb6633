#!/usr/bin/env bash
# One scenario of the newmuks entry, run in a fresh temporary folder; exits non-zero on a
# difference and shows it.
set -euo pipefail
case_name=$1
newmuks="$KARSEL_BUILD_DIR/bin/newmuks"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# expect_output EXPECTED(printf format) ARGS...: the exact bytes on standard output, status 0.
expect_output() {
    local want=$1
    shift
    printf "$want" > want.out
    local status=0
    "$newmuks" "$@" > got.out 2> got.err || status=$?
    if [ "$status" -ne 0 ]; then echo "exit status $status for: $*"; exit 1; fi
    if ! cmp -s want.out got.out; then
        echo "output differs for: $*"
        diff <(od -c want.out) <(od -c got.out) || true
        exit 1
    fi
}

case $case_name in
usage)
    expect_output 'NewMUKS SeedMenu.MU  MenuSpecFile  [NewMenu.MU]/[?] \r\nExamples: \r\n  newmuks karsel.mu  muspec.txt \r\n   (create a MenuSpec file for any Karsel menu tree) \r\n\r\n  newmuks karsel.mu  muspec.txt  custom.mu \r\n   (create a new menu from muspec.txt, use karsel.mu defaults) \r\n\r\n  newmuks karsel.mu  muspec.txt ? \r\n   (check the syntax of the muspec.txt file) \r\n'
    ;;
cannot_open)
    expect_output 'Cannot open: nosuch.MU\r\n' nosuch
    expect_output 'Cannot open: nosuch.MU\r\n' nosuch spec.txt ?
    ;;
forced_extension)
    expect_output 'Cannot open: menu.MU\r\n' menu.dat
    expect_output 'Cannot open: a.MU\r\n' a.b.c
    mkdir -p sub.dir
    expect_output "Cannot open: $work/sub.dir/Seed.MU\\r\\n" "$work/sub.dir/Seed.x"
    ;;
spec_name)
    # The MenuSpec file's name keeps only its last extension. Write mode stages the file before
    # it opens the seed: with no seed nothing is made, and an old file stays as it was.
    expect_output 'Cannot open: nosuch.MU\r\n' nosuch spec.txt.bak
    [ -z "$(ls | grep -iv '^got\|^want')" ] || { echo "a file was made"; ls; exit 1; }
    echo old > SPEC.BAK
    expect_output 'Cannot open: nosuch.MU\r\n' nosuch spec.txt.bak
    [ "$(cat SPEC.BAK)" = old ] || { echo "SPEC.BAK changed"; exit 1; }
    "$KARSEL_BUILD_DIR/bin/mkmenu" "$KARSEL_SOURCE_DIR/demo/karsel.mudesc" seed.mu
    "$newmuks" seed spec.txt.bak > /dev/null
    [ -s SPEC.BAK ] && [ "$(cat SPEC.BAK)" != old ] || { echo "SPEC.BAK not written"; exit 1; }
    [ -z "$(ls | grep -iv '^got\|^want\|^spec.bak$\|^seed.mu$')" ] || { echo "another file was made"; ls; exit 1; }
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
