#!/usr/bin/env bash
# One scenario of newmuks write mode, run in a fresh folder: ./run.sh CASE
set -euo pipefail
case_name=$1
SRC="$KARSEL_SOURCE_DIR"
GOLDEN="$SRC/tests/data/newmuks-write/karsel.spec"
source "$SRC/tests/newmuks/scenario.sh"
# expect_cannot_open SHOWN WHAT ARGUMENT...: newmuks with these arguments refuses its seed with
# "Cannot open:" and the name SHOWN, and shows nothing else.
expect_cannot_open() {
    local shown=$1 what=$2
    shift 2
    "$BIN/newmuks" "$@" > screen.txt
    printf 'Cannot open: %s\r\n' "$shown" > expected.txt
    expect_bytes expected.txt screen.txt "$what"
}

"$BIN/mkmenu" "$SRC/demo/karsel.mudesc" karsel.mu
# A seed without tree 700, global defaults or header, and a file that is no resource file.
printf 'tree 100\nmenu\npick "x"\n' > small.mudesc
printf 'omit defaults\n' | cat - small.mudesc > nodefaults.mudesc
printf 'omit header\n' | cat - small.mudesc > noheader.mudesc
"$BIN/mkmenu" nodefaults.mudesc nodefaults.mu
"$BIN/mkmenu" noheader.mudesc noheader.mu
printf 'not a menu file at all' > text.mu

case $case_name in
golden)
    # The text in a file: exactly the reviewed golden text.
    # New files get the upper-case name that the full-path step gives them.
    "$BIN/newmuks" karsel.mu out.txt > screen.txt
    expect_bytes "$GOLDEN" OUT.TXT "file text differs from the golden text"
    ;;
screen)
    # Without a spec file the same text goes to the screen, with no progress characters.
    "$BIN/newmuks" karsel.mu > screen.txt
    expect_bytes "$GOLDEN" screen.txt "screen text differs from the golden text"
    ;;
progress)
    # Writing to a file shows only the turning progress characters, each followed by a
    # backspace: one per menu of the tree (8 menus).
    "$BIN/newmuks" "$WORK/KARSEL.MU" out.txt > screen.txt
    printf '|\b/\b-\b\\\b|\b/\b-\b\\\b' > expected.txt
    expect_bytes expected.txt screen.txt "progress characters"
    ;;
no_seed)
    # The seed extension is forced to .MU, whatever was typed.
    expect_cannot_open nosuch.MU "missing seed" nosuch.dat
    ;;
read_only)
    cp karsel.mu ro.mu && chmod a-w ro.mu
    expect_cannot_open ro.MU "read-only seed" ro.mu out.txt
    ;;
not_resource)
    expect_cannot_open text.MU "not a resource file" text.mu
    ;;
no_defaults)
    expect_cannot_open nodefaults.MU "seed without global defaults" nodefaults.mu
    ;;
no_header)
    expect_cannot_open noheader.MU "seed without header" noheader.mu
    ;;
cannot_create)
    # The spec file's folder does not exist: the message, then the whole text on the screen.
    "$BIN/newmuks" karsel.mu "$WORK/missing/spec.txt" > screen.txt
    { printf 'Cannot create: %s\r\n' "$WORK/missing/spec.txt"; cat "$GOLDEN"; } > expected.txt
    expect_bytes expected.txt screen.txt "cannot create"
    ;;
write_error)
    # The disk fills up at the fifth write into the spec file: the text stops there and the
    # failure is reported after the progress characters shown so far. No cut text is left: a
    # new file is not made, an old one stays as it was.
    KARSEL_FAULT='write:5=0@SPEC.TXT' "$BIN/newmuks" karsel.mu spec.txt > screen.txt
    printf '|\b/\bCannot write: spec.txt\r\n' > expected.txt
    expect_bytes expected.txt screen.txt "write error report"
    ! ls | grep -qi '^spec.txt' || fail "a file was left: $(ls)"
    echo "old text" > SPEC.TXT
    KARSEL_FAULT='write:5=0@SPEC.TXT' "$BIN/newmuks" karsel.mu spec.txt > screen.txt
    expect_bytes expected.txt screen.txt "write error report over an old file"
    [ "$(cat SPEC.TXT)" = "old text" ] || fail "old text changed"
    ;;
question_spec)
    # A "?" in second place is a spec file name like any other (write mode, not check mode);
    # DOS refuses the name, so the text comes on the screen.
    "$BIN/newmuks" karsel.mu '?' > screen.txt
    { printf 'Cannot create: ?\r\n'; cat "$GOLDEN"; } > expected.txt
    expect_bytes expected.txt screen.txt "a spec file named ?"
    ;;
rubout)
    # Character 127 goes into the file as it is; the console shows it as a rubout.
    printf 'tree 700\nmenu\npick "Rub\\127out" desc "x\\127"\n' > rub.mudesc
    "$BIN/mkmenu" rub.mudesc rub.mu
    "$BIN/newmuks" rub.mu rub.txt > /dev/null
    grep -q $'"Rub\x7fout"' RUB.TXT || fail "127 not written as it is"
    "$BIN/newmuks" rub.mu > screen.txt
    LC_ALL=C sed $'s/\x7f/\b \b/g' RUB.TXT > expected.txt
    expect_bytes expected.txt screen.txt "127 on the screen"
    ;;
mkmenu_tool)
    # The fixture maker answers --help, and names the line of a faulty description.
    "$BIN/mkmenu" --help | grep -q 'usage: mkmenu DESCRIPTION OUTPUT' || fail "mkmenu --help"
    printf 'tree 700\nmenu\npick "x" sub 4\n' > bad.mudesc
    if "$BIN/mkmenu" bad.mudesc bad.mu 2> err.txt; then fail "a faulty description was taken"; fi
    grep -q 'bad.mudesc: line 3: sub names a menu that the tree lacks' err.txt || fail "mkmenu error message"
    [ ! -e bad.mu ] || fail "mkmenu wrote a file for a faulty description"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok $case_name"
