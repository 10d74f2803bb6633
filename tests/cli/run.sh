#!/usr/bin/env bash
# The command-line edge of every program and tool, as a user meets it: ./run.sh CASE VERSION
#   requests  --help, -h, --version and usage errors: exit statuses and which stream gets what
#   full      a standard output that cannot be written (/dev/full) is reported, with a failure
#   fnxdump   a file that is no font catalogue is refused, or listed with --any-kind
#   escape    a message quoting the input shows its non-printing bytes escaped
set -uo pipefail
case_name=$1
version=$2
BIN="$KARSEL_BUILD_DIR/bin"
SRC="$KARSEL_SOURCE_DIR"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
unset KARSEL_FAULT KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C KARSEL_SHOW
export KARSEL_WINDOWS="$WORK/windows" KARSEL_WINDIR="C:${WORK//\//\\}"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

programs="newmuks mpbuild outlinst scalinst setup instx"
tools="wrpsave fnxdump gcodump mkgco mkmenu mkpkg mkrecords mkskf rscdump runjob skfdump wrpdump"

# The line each one's usage text begins with.
usage_start() {
    case $1 in
    newmuks) echo "NewMUKS SeedMenu.MU  MenuSpecFile  [NewMenu.MU]/[?]" ;;
    mpbuild) echo "[path]MPBUILD [source path]menufilename.mu [target path]" ;;
    outlinst) echo "Usage : OUTLINST gcodir,symbolsetname,sfodir" ;;
    *) echo "usage: $1" ;;
    esac
}

# run CMD...: the command's status, standard output and standard error in $status, out.txt, err.txt.
run() {
    "$@" > out.txt 2> err.txt < /dev/null
    status=$?
}

# expect WHAT STATUS OUT-START ERR-START: an empty start wants an empty stream.
expect() {
    local what=$1 want=$2 out=$3 err=$4
    [ "$status" = "$want" ] || fail "$what: status $status, wanted $want"
    if [ -z "$out" ]; then [ ! -s out.txt ] || fail "$what: standard output not empty: $(head -c 200 out.txt)"
    else [[ "$(cat out.txt)" == "$out"* ]] || fail "$what: standard output begins: $(head -c 200 out.txt)"; fi
    if [ -z "$err" ]; then [ ! -s err.txt ] || fail "$what: standard error not empty: $(head -c 200 err.txt)"
    else [[ "$(cat err.txt)" == "$err"* ]] || fail "$what: standard error begins: $(head -c 200 err.txt)"; fi
}

case_requests() {
    local p
    # Every program the build makes is in one of the two lists, so a new one gets these cases.
    for p in "$BIN"/*; do
        [[ " $programs $tools " == *" ${p##*/} "* ]] || fail "${p##*/} is in neither list of this test"
    done
    for p in $programs $tools; do
        run "$BIN/$p" --help
        expect "$p --help" 0 "$(usage_start "$p")" ""
        run "$BIN/$p" --version
        expect "$p --version" 0 "$p $version" ""
        [ "$(cat out.txt)" = "$p $version" ] || fail "$p --version: $(cat out.txt)"
    done
    for p in $tools; do
        run "$BIN/$p" -h
        expect "$p -h" 0 "$(usage_start "$p")" ""
        run "$BIN/$p" some-file --help
        expect "$p some-file --help" 0 "$(usage_start "$p")" ""
        run "$BIN/$p"
        expect "$p without arguments" 2 "" "$(usage_start "$p")"
        run "$BIN/$p" a b c d e
        expect "$p with five words" 2 "" "$(usage_start "$p")"
        run "$BIN/$p" --no-such-option file
        expect "$p --no-such-option file" 2 "" "$(usage_start "$p")"
    done
    # The programs keep their own command lines: a request word among other words, or -h, is a
    # name as before; "?" still asks outlinst for its usage.
    run "$BIN/newmuks" --help spec.txt
    expect "newmuks --help spec.txt" 0 "Cannot open: --help.MU" ""
    run "$BIN/newmuks" -h
    expect "newmuks -h" 0 "Cannot open: -h.MU" ""
    run "$BIN/mpbuild" -h
    expect "mpbuild -h" 0 "Making .MP on path: " ""
    grep -q "^From: -h" out.txt || fail "mpbuild -h did not take -h as the source"
    run "$BIN/outlinst" '?'
    expect "outlinst ?" 1 "Glyphora Typeloom Typeface Installer V1.0" ""
    grep -q "^Usage : OUTLINST gcodir,symbolsetname,sfodir" out.txt || fail "outlinst ?: no usage"
    # The installer and the launcher asked for help start nothing.
    run "$BIN/scalinst" --help
    grep -q "Installer" out.txt && fail "scalinst --help started the installer"
    run "$BIN/setup" --help
    [ ! -e windows ] || fail "setup --help registered or looked for windows"
}

# full_run WHAT STATUS CMD...: CMD ends with STATUS when its output can be written, and with a
# failure and the message when standard output is /dev/full.
full_run() {
    local what=$1 want=$2
    shift 2
    "$@" > /dev/null 2>&1 < /dev/null
    status=$?
    [ "$status" = "$want" ] || fail "$what: status $status to /dev/null, wanted $want"
    "$@" > /dev/full 2> err.txt < /dev/null
    status=$?
    [ "$status" != 0 ] || fail "$what > /dev/full: status 0"
    grep -q "cannot write to standard output" err.txt || fail "$what > /dev/full: said $(cat err.txt)"
}

case_full() {
    local p
    for p in $programs $tools; do
        full_run "$p --help" 0 "$BIN/$p" --help
        full_run "$p --version" 0 "$BIN/$p" --version
    done
    # Real output, each through its own path to standard output.
    "$BIN/mkmenu" "$SRC/demo/karsel.mudesc" seed.mu || fail "mkmenu seed"
    "$BIN/mkskf" "$SRC/tests/skf/data/sample.skfdesc" sample.skf || fail "mkskf"
    "$BIN/mkgco" "$SRC/demo/outline/delta.gcodesc" delta.gco || fail "mkgco"
    "$BIN/mkrecords" "$SRC/demo/wrpcodec/budget.txt" budget.rec || fail "mkrecords"
    "$BIN/wrpsave" budget.rec budget.wrp || fail "wrpsave"
    "$BIN/mkpkg" "$SRC/demo/typefaces.pkg" pkg || fail "mkpkg"
    full_run "newmuks SEED" 0 "$BIN/newmuks" seed.mu
    full_run "mpbuild SEED" 0 "$BIN/mpbuild" seed.mu
    full_run "outlinst ?" 1 "$BIN/outlinst" '?'
    full_run "rscdump SEED" 0 "$BIN/rscdump" seed.mu
    full_run "mkmenu --dump SEED" 0 "$BIN/mkmenu" --dump seed.mu
    full_run "skfdump FONT" 0 "$BIN/skfdump" sample.skf
    full_run "gcodump FONT" 0 "$BIN/gcodump" delta.gco
    full_run "wrpdump WORKSHEET" 0 "$BIN/wrpdump" budget.wrp
    full_run "fnxdump FONTS.FNX" 0 "$BIN/fnxdump" pkg/host/FONTS.FNX
    # A fresh package for each batch install: the second install of a typeface is a new one.
    cp -r pkg pkg2
    "$BIN/scalinst" -b=pkg/merged,ASCII,pkg/host > /dev/null 2>&1 || fail "scalinst batch"
    "$BIN/scalinst" -b=pkg2/merged,ASCII,pkg2/host > /dev/full 2> err.txt && fail "scalinst batch > /dev/full: status 0"
    grep -q "cannot write to standard output" err.txt || fail "scalinst batch > /dev/full: said $(cat err.txt)"
}

case_fnxdump() {
    # One record by hand: "Delta" (length 5), flags 0x0001, kind 6, number 700, stem "DELT".
    { head -c 160 /dev/zero; printf '\x01\x00\x05Delta'; head -c 12 /dev/zero
      printf '\x01\x00\x06\x00\xbc\x02DELT\x00\x00\x00\x00'; } > FONTS.FNX
    run "$BIN/fnxdump" FONTS.FNX
    expect "a catalogue" 0 'count 1
kind=6 number=700 flags=0x0001 name="Delta" file="DELT\0\0\0\0"' ""
    "$BIN/mkmenu" "$SRC/demo/karsel.mudesc" seed.mu || fail "mkmenu seed"
    # Bytes that are no catalogue: a menu file, and bytes whose first record's name length is 200.
    { head -c 162 /dev/zero; printf '\xc8'; head -c 31 /dev/zero; } > lengths.bin
    for file in seed.mu lengths.bin; do
        run "$BIN/fnxdump" "$file"
        expect "fnxdump $file" 1 "" "fnxdump: $file is not a font catalogue: "
        run "$BIN/fnxdump" --any-kind "$file"
        expect "fnxdump --any-kind $file" 0 "count " ""
    done
    run "$BIN/fnxdump" lengths.bin
    expect "the name length" 1 "" "fnxdump: lengths.bin is not a font catalogue: record 1 has a name length of 200"
    printf 'short' > short.bin
    run "$BIN/fnxdump" --any-kind short.bin
    expect "fnxdump --any-kind short.bin" 1 "" "fnxdump: short.bin: shorter than a catalogue header"
}

case_escape() {
    # A binary file given as a description: the statement it quotes holds an escape sequence
    # and bytes above 0x7E; the message shows them as \xNN and no raw control byte.
    printf 'base\x1b[2J\x07\xe9 1\n' > wrong.bin
    run "$BIN/mkmenu" wrong.bin out.mu
    expect "mkmenu wrong.bin" 1 "" 'mkmenu: wrong.bin: line 1: unknown statement base\x1b[2J\x07\xe9'
    LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f-\xff]' err.txt && fail "raw bytes in: $(od -c err.txt)"
    # The generator's reports that runjob shows quote a job file's font name; error.log keeps it.
    printf '$SO\r\n[job1]\r\nfont = no\xe9\x7fsuch.gco\r\noutfile = out\r\ncsd = x.csd\r\n' > job.txt
    run "$BIN/runjob" job.txt
    [ "$status" = 1 ] || fail "runjob on a missing font: status $status"
    grep -qF 'compressed font "no\xe9\x7fsuch.gco"' out.txt || fail "runjob: $(grep -a Failure out.txt)"
    LC_ALL=C grep -q $'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f-\xff]' out.txt err.txt && fail "runjob: raw bytes shown"
    LC_ALL=C grep -q $'"no\xe9\x7fsuch.gco"' ERROR.LOG || fail "runjob: error.log does not keep the name"
    # A listing shows the texts of a font's header the same way.
    sed $'s/^name Delta Roman$/name Delta\x1b[2JRoman/' "$SRC/demo/outline/delta.gcodesc" > odd.gcodesc
    "$BIN/mkgco" odd.gcodesc odd.gco || fail "mkgco odd.gcodesc"
    run "$BIN/gcodump" --no-programs odd.gco
    grep -qF 'Delta\x1b[2JRoman' out.txt || fail "gcodump: the name shows as $(grep -a Delta out.txt)"
    LC_ALL=C grep -q $'\x1b' out.txt && fail "gcodump: a raw escape byte in the listing"
    # A file name quoted by a message is shown the same way.
    run "$BIN/skfdump" $'no\x1bsuch'
    expect "skfdump on a missing file" 1 "" 'skfdump: cannot open no\x1bsuch'
}

"case_$case_name"
exit $failed
