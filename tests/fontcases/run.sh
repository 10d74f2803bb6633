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
outline/*)
    # The shared layout of the outline installer's cases: the diskette folder as drive G:, the
    # host folder with its catalogue and list, the character set in the current folder.
    mkdir gdrive karsel
    mv DELTA.GCO DELTA.TDF gdrive/
    mv OUTLINST.DAT fonts.fnx karsel/
    cp karsel/OUTLINST.DAT list.before
    answer=
    case $case_name in
    outline/empty-fontname) answer=Nova ;;
    outline/stem-neighbour-case) answer=X ;;
    esac
    set +e
    if [ -n "$answer" ]; then printf '%s\r\n' "$answer"; fi |
        KARSEL_DRIVE_G="$WORK/gdrive" "$BIN/outlinst" "g:,ascii,$WORK/karsel" > out.txt 2> err.txt
    status=$?
    set -e
    # outlinst ends with exit status 1 after a complete run.
    expect_exit $status 1
    hasnot 001xyz
    "$BIN/fnxdump" karsel/fonts.fnx > fnx.txt
    contains fnx.txt "count 2"
    case $case_name in
    outline/empty-stem-line)
        # The listed line counts although its stem is empty: no question, no new line, and the
        # job has no outfile line, so the font gets the made-up name.
        lacks out.txt "Please type font name"
        same_bytes list.before karsel/OUTLINST.DAT
        contains out.txt "\\tlmDELTa.sfo'"
        (cd karsel && has tlmDELTa.sfo)
        contains fnx.txt 'kind=7 number=710 flags=0x0000 name="Delta" file="TLMDELTA"'
        ;;
    outline/empty-fontname)
        # An empty FONTNAME value is a value: the typeface is installed.
        contains out.txt "FontName : "
        printf 'DELTA.GCO|R|M|N||Nova|710|Nova\r\n\x1a' > list.want
        same_bytes list.want karsel/OUTLINST.DAT
        contains out.txt "\\Nova.sfo'"
        (cd karsel && has Nova.sfo)
        contains fnx.txt 'kind=7 number=710 flags=0x0000 name="Nova" file="NOVA\0   "'
        ;;
    outline/stem-neighbour-case)
        # Every choice of X000 is used: the stem halfway between the neighbours Dutc and Orio
        # keeps their characters as listed.
        { head -c -1 list.before; printf 'DELTA.GCO|R|M|N|DELTA ROMAN|X|740|Iutc\r\n\x1a'; } > list.want
        same_bytes list.want karsel/OUTLINST.DAT
        # The job names the font Iutc.sfo (a new file's host name is upper case).
        contains out.txt "\\Iutc.sfo'"
        (cd karsel && has Iutc.sfo)
        contains fnx.txt 'kind=7 number=740 flags=0x0000 name="X" file="IUTC\0   "'
        ;;
    esac
    ;;
scalable/*)
    install() { set +e; (cd inst && "$BIN/scalinst" "-b=$WORK/pkg,ASCII,$WORK/inst" > "$WORK/out.txt"); status=$?; set -e; }
    case $case_name in
    scalable/list-line-empty-field)
        # The listed line with an empty FONTNAME counts: its stem DEM0 is used and its number
        # 900 is the highest, so the new typeface gets DEM1 and 910; DEM0.SKO is not touched.
        cp inst/DEM0.SKO dem0.before
        install
        expect_exit $status 0
        printf 'OLD00001.SKF|R|M|N|Old|Old Face|700|OLD0\r\nOLD00002.SKF|R|B|N||Delta|900|DEM0\r\nDELTME00.SKF|R|B|S|Delta|Delta|910|DEM1\r\n ' > list.want
        same_bytes list.want inst/SCALINST.DAT
        same_bytes dem0.before inst/DEM0.SKO
        [ "$(wc -c < inst/DEM0.SKO)" = 53 ] || fail "DEM0.SKO is not its 53 bytes"
        (cd inst && has DEM1.SKO)
        "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
        [ "$(grep -c 'file="DEM0' fnx.txt)" = 1 ] || fail "DEM0 named twice: $(cat fnx.txt)"
        contains fnx.txt 'kind=6 number=910 flags=0x1001 name="Delta" file="DEM1\0\0\0\0"'
        ;;
    scalable/list-ctrlz-padding)
        # The list's text ends at its first Ctrl-Z (three more follow): the new lines go there,
        # and the second run finds them and appends nothing.
        printf 'OLD00001.SKF|R|M|N|Old|Old Face|700|OLD0\r\nDELTME00.SKF|R|B|S|Delta|Delta|710|DEM0\r\nORRILI00.SKF|R|L|S|Orrin|Orrin|720|ORL0\r\n ' > list.want
        for run in 1 2; do
            install
            expect_exit $status 0
            same_bytes list.want inst/SCALINST.DAT
        done
        "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
        contains fnx.txt $'kind=6 number=700 flags=0x0000 name="Old Face" file="OLD0\\0\\0\\0\\0"\nkind=6 number=710 flags=0x1001 name="Delta" file="DEM0\\0\\0\\0\\0"\nkind=6 number=720 flags=0x1000 name="Orrin" file="ORL0\\0\\0\\0\\0"\nkind=8'
        ;;
    scalable/short-source-font)
        # A source font of 300 bytes: its first 1024 bytes cannot be read (typeface error 5).
        install
        expect_exit $status 0
        contains out.txt $'DELTME00.SKF, deltme00.tdf, DEM0.SKO are not available for KRSL\nWarning 5 - Cannot read SKF during subsetting'
        (cd inst && hasnot DEM0.SKO)
        ;;
    esac
    ;;
*)
    fail "no case $case_name"
    ;;
esac
echo "ok $case_name"
