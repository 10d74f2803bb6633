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
long_names)
    # A name over 64 characters for a file that exists, and a command line over 126 characters
    # cut inside a name: the program's own message with the name whole, then the limit passed;
    # nothing is made.
    "$KARSEL_BUILD_DIR/bin/mkmenu" "$KARSEL_SOURCE_DIR/demo/karsel.mudesc" karsel.mu
    deep=$(printf 'd%.0s' $(seq 60))
    mkdir "$deep" && cp karsel.mu "$deep/" && printf '(\r\n"x"\r\n)\r\n' > "$deep/spec.txt"
    name='Name too long: at most 64 characters\r\n'
    expect_output "Cannot open: $deep/karsel.mu\\r\\n$name" "$deep/karsel.mu"
    expect_output "Cannot create: $deep/spec.txt\\r\\n$name" karsel.mu "$deep/spec.txt"
    expect_output "Cannot open: $deep/spec.txt\\r\\n$name" karsel.mu "$deep/spec.txt" '?'
    expect_output "Cannot create: $deep/new.mu\\r\\n$name" karsel.mu spec.txt "$deep/new.mu"
    tail='Command line too long: at most 126 characters\r\n'
    d50=$(printf 'e%.0s' $(seq 50)); mkdir "$d50"
    expect_output "Cannot create: $d50/new.mu\\r\\n$tail" karsel.mu "$d50/spec.txt" "$d50/new.mu"
    # Only a word that newmuks ignores is cut: the line alone.
    expect_output "$tail" karsel.mu spec.txt new.mu "$deep$deep"
    [ -z "$(ls | grep -iv '^got\|^want\|^karsel.mu$\|^d\|^e')" ] && [ -z "$(ls "$d50")" ] ||
        { echo "a file was made"; ls; exit 1; }
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
