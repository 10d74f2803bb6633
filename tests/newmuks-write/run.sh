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
seed_read_faults)
    # A seek or read of the seed that fails, at every position of a clean run: the text is
    # written whole, or the run ends with "Cannot open:" and the seed name and the old text
    # stays as it was, never an empty or partial tree.
    KARSEL_FAULT_TRACE="$WORK/trace.txt" "$BIN/newmuks" karsel.mu clean.txt > /dev/null
    failed=0
    for op in seek read; do
        count=$(grep -c "^$op karsel.mu$" trace.txt)
        for ((i = 1; i <= count; i++)); do
            echo "old text" > SPEC.TXT
            KARSEL_FAULT="$op:$i@karsel.mu" "$BIN/newmuks" karsel.mu spec.txt > screen.txt
            if [ "$(cat SPEC.TXT)" != "old text" ]; then
                expect_bytes "$GOLDEN" SPEC.TXT "text under $op:$i"
                [ -z "$(sed -e 's/[|/\\-]\x08//g' screen.txt)" ] || fail "message under $op:$i with a whole text"
            else
                printf 'Cannot open: karsel.MU\r\n' > expected.txt
                expect_bytes expected.txt <(sed -e 's/[|/\\-]\x08//g' screen.txt) "message under $op:$i"
                failed=$((failed + 1))
            fi
        done
    done
    [ "$failed" -ge 8 ] || fail "only $failed fault positions failed the run"
    # On the screen the text stops where the read failed and the message follows it: a seed of
    # 60 KB of descriptions, so that its strings are read while the text is written.
    { echo "tree 700"; echo "menu"
      for m in $(seq 15); do echo "pick \"Menu$m\" sub $m"; done
      for m in $(seq 15); do
          echo "menu"
          for p in $(seq 16); do echo "pick \"P$m-$p\" desc \"$(printf "d$m-$p %.0s" $(seq 40))\""; done
      done; } > big.mudesc
    "$BIN/mkmenu" big.mudesc big.mu
    "$BIN/newmuks" big.mu > clean.txt
    KARSEL_FAULT_TRACE="$WORK/big.trace" "$BIN/newmuks" big.mu > /dev/null
    last=$(grep -c '^read big.mu$' big.trace)
    KARSEL_FAULT="read:$last@big.mu" "$BIN/newmuks" big.mu > screen.txt
    tail -c 21 screen.txt > got.txt
    printf 'Cannot open: big.MU\r\n' > expected.txt
    expect_bytes expected.txt got.txt "screen message"
    head -c $(($(stat -c %s screen.txt) - 21)) screen.txt > got.txt
    [ "$(stat -c %s got.txt)" -gt 1000 ] || fail "the text before the message is too short"
    expect_bytes got.txt <(head -c "$(stat -c %s got.txt)" clean.txt) "the screen text before the message"
    cmp -s got.txt clean.txt && fail "the whole text came before the message"
    # The seed fault of a stress run: the old text of that name is not replaced by an empty tree.
    "$BIN/mkmenu" "$SRC/tests/newmuks-build/seed.mudesc" seed.mu
    "$BIN/newmuks" seed.mu TREE.TXT > /dev/null
    cp TREE.TXT clean.txt
    KARSEL_FAULT=seek:5@seed.mu "$BIN/newmuks" seed.mu tree.txt > screen.txt
    printf 'Cannot open: seed.MU\r\n' > expected.txt
    expect_bytes expected.txt <(sed -e 's/[|/\\-]\x08//g' screen.txt) "message for seek:5"
    expect_bytes clean.txt TREE.TXT "the old text after a failed seed seek"
    ;;
too_complex)
    # A 4 KB seed whose 41 menus each lead twice to the next: every path would be written, 2^41
    # picks. The text stops at the 252nd menu, which the reader could not hold, with the
    # reader's message, and no text is kept (an old one stays); on the screen it stops the same
    # way.
    "$BIN/mkmenu" "$SRC/tests/cases/menu/dag40/dag40.mudesc" dag40.mu
    timeout 20 "$BIN/newmuks" dag40.mu dag.txt > screen.txt || fail "still writing after 20 s"
    printf 'OUT OF MEMORY,  Menu too complex dag40.MU\r\n' > expected.txt
    expect_bytes expected.txt <(sed -e 's/[|/\\-]\x08//g' screen.txt) "message in a file"
    [ "$(grep -o $'\b' screen.txt | wc -l)" = 251 ] || fail "not one progress character per menu written"
    no_text_kept dag.txt "a tree too complex"
    echo "old text" > DAG.TXT
    timeout 20 "$BIN/newmuks" dag40.mu dag.txt > screen.txt || fail "still writing after 20 s"
    [ "$(cat DAG.TXT)" = "old text" ] || fail "the old text changed"
    timeout 20 "$BIN/newmuks" dag40.mu > screen.txt || fail "still writing to the screen after 20 s"
    [ "$(grep -c $'^ *(\r$' screen.txt)" = 251 ] || fail "not 251 menus on the screen"
    [ "$(tail -n 1 screen.txt)" = $'OUT OF MEMORY,  Menu too complex dag40.MU\r' ] || fail "no message after the screen text"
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
