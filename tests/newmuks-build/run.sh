#!/usr/bin/env bash
# One scenario of newmuks check and build mode, run in a fresh folder: ./run.sh CASE
set -euo pipefail
case_name=$1
HERE="$KARSEL_SOURCE_DIR/tests/newmuks-build"
source "$KARSEL_SOURCE_DIR/tests/newmuks/scenario.sh"
# The screen output without the progress characters (each one is followed by a backspace).
no_progress() { sed -e 's/[|/\\-]\x08//g' "$1"; }
le16() { od -An -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }
le32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }

"$BIN/mkmenu" "$HERE/seed.mudesc" seed.mu
"$BIN/newmuks" seed.mu TREE.TXT > /dev/null

case $case_name in
round_trip)
    # Write, build, write again: the same text, and again from the rebuilt file.
    "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
    [ -f NEW.MU ] || [ -f new.mu ] || [ -f new.MU ] || fail "no new menu file"
    "$BIN/newmuks" new.mu AGAIN.TXT > /dev/null
    expect_bytes TREE.TXT AGAIN.TXT "the rebuilt tree reads back differently"
    "$BIN/newmuks" new.mu AGAIN.TXT newer.mu > /dev/null
    "$BIN/newmuks" newer.mu THIRD.TXT > /dev/null
    expect_bytes TREE.TXT THIRD.TXT "a second rebuild reads back differently"
    # rscdump shows the same resources at the same places; all but the header resource hold
    # the same bytes.
    new=$(ls | grep -i '^new\.mu$')
    "$BIN/rscdump" seed.mu > seed.dump
    "$BIN/rscdump" "$new" > new.dump
    expect_bytes seed.dump new.dump "rscdump of the new file"
    while read -r _ _ _ id _ type _; do
        [ "$id $type" = "0 9" ] && continue
        "$BIN/rscdump" seed.mu "$id" "$type" > /dev/null || fail "rscdump of resource $id type $type"
        expect_bytes <("$BIN/rscdump" seed.mu "$id" "$type") <("$BIN/rscdump" "$new" "$id" "$type") \
            "resource $id type $type"
    done < <(grep '^entry' seed.dump)
    # Building shows the progress characters only: forward for each menu read (2 menus),
    # then backward with each menu's index in both strings passes and in the menus pass.
    printf '\\\b-\b|\b/\b|\b/\b|\b/\b' > expected.txt
    expect_bytes expected.txt screen.txt "build mode screen output"
    ;;
kept_bytes)
    # Everything up to the end of the base menus' pick area is the seed's, except the header
    # resource, which carries the new tree entries; the file ends with the new tree.
    "$BIN/newmuks" seed.mu TREE.TXT new.mu > /dev/null
    new=$(ls | grep -i '^new\.mu$')
    dir=$(le32 seed.mu 0)
    count=$(le16 seed.mu 4)
    header_at=""
    for ((i = 0; i < count; i++)); do
        e=$((dir + 12 * i))
        if [ "$(le16 seed.mu $e)" = 0 ] && [ "$(le16 seed.mu $((e + 2)))" = 9 ]; then
            header_at=$(le32 seed.mu $((e + 4)))
            break
        fi
    done
    [ -n "$header_at" ] || fail "seed without a header resource"
    # Base entry: pick area offset at header + 26 + 20, its size at header + 26 + 24.
    base_end=$(( $(le32 seed.mu $((header_at + 46))) + $(le16 seed.mu $((header_at + 50))) ))
    cmp -l <(head -c "$base_end" seed.mu) <(head -c "$base_end" "$new") > diffs.txt || true
    while read -r at _ _; do
        (( at - 1 >= header_at && at - 1 < header_at + 296 )) || fail "byte $((at - 1)) differs outside the header"
    done < diffs.txt
    [ -s diffs.txt ] || fail "the header resource was not patched"
    # The new header's entry 1 is tree 700 and its pick area ends the file.
    [ "$(le16 "$new" $((header_at + 56)))" = 700 ] || fail "entry 1 is not tree 700"
    [ "$(le16 "$new" $((header_at + 86)))" = 600 ] || fail "entry 2 is not tree 600"
    [ "$(le16 "$new" $((header_at + 116)))" = 800 ] || fail "entry 3 is not tree 800"
    end1=$(( $(le32 "$new" $((header_at + 76))) + $(le16 "$new" $((header_at + 80))) ))
    [ "$end1" = "$(wc -c < "$new")" ] || fail "the new tree's pick area does not end the file"
    # The other trees (seed entries 1 and 3, new entries 2 and 3): every section the same.
    section() { tail -c +$(($2 + 1)) "$1" | head -c "$3"; }
    for pair in "2 1" "3 3"; do
        read -r to from <<< "$pair"
        n=$((header_at + 26 + 30 * to))
        o=$((header_at + 26 + 30 * from))
        for field in "2 10" "6 12" "14 18" "20 24"; do
            read -r at size_at <<< "$field"
            size=$(le16 seed.mu $((o + size_at)))
            [ "$field" = "14 18" ] && size=$((size * 10))
            expect_bytes <(section seed.mu "$(le32 seed.mu $((o + at)))" "$size") \
                <(section "$new" "$(le32 "$new" $((n + at)))" "$size") "tree entry $from -> $to, field at $at"
        done
    done
    # The container directory reads the same (same resources at the same places).
    [ "$(le32 "$new" 0)" = "$dir" ] && [ "$(le16 "$new" 4)" = "$count" ] || fail "container header"
    expect_bytes <(tail -c +$((dir + 1)) seed.mu | head -c $((count * 12))) \
        <(tail -c +$((dir + 1)) "$new" | head -c $((count * 12))) "container directory"
    ;;
check_quiet)
    # Check mode on a valid text: one forward progress character per menu, nothing else, and no
    # file written; a text after the root's closing parenthesis is never read.
    printf 'junk "quotes\r\n' > spec.txt
    cat TREE.TXT >> spec.txt
    printf ' ) ) "unbalanced\r\n' >> spec.txt
    "$BIN/newmuks" seed.mu spec.txt ? > screen.txt
    printf '\\\b-\b' > expected.txt
    expect_bytes expected.txt screen.txt "check mode screen output"
    [ "$(ls | wc -l)" = 5 ] || fail "check mode wrote a file"
    ;;
reports)
    # Full error reports through the program: a line ends at its CR, with or without a LF.
    for ends in crlf cr; do
        case $ends in crlf) e=$'\r\n' ;; cr) e=$'\r' ;; esac
        printf "(%s \"Open\"%s   ;note here%s)%s" "$e" "$e" "$e" "$e" > spec.txt
        "$BIN/newmuks" seed.mu spec.txt ? > screen.txt
        { printf '\r\n%.0s' 1 2 3 4 5 6 7; printf '(\r\n "Open"\r\n   ;note here\r\n\r\n'
          printf '***** ERROR *****   Line# 3\r\n'
          printf '%-63s%s\r\n' 'Unexpected:' 'HERE'; } > expected.txt
        expect_bytes expected.txt <(no_progress screen.txt) "report with $ends line ends"
    done
    # An unknown sentence: its word starts in column 64; the group and command are found
    # whatever their case.
    printf '( "a" {/ edit;ab} "b" {/ EDIT;Cut}' > spec.txt
    "$BIN/newmuks" seed.mu spec.txt new.mu > screen.txt
    { printf '\r\n%.0s' 1 2 3 4 5 6 7 8 9; printf '( "a" {/ edit;ab} "b" {/ EDIT;Cut}\r\n\r\n'
      printf '***** ERROR *****   Line# 1\r\n'
      printf '%-63s%s\r\n' 'Unknown Macro Sentence: {/' 'EDIT;Cut}'; } > expected.txt
    expect_bytes expected.txt <(no_progress screen.txt) "unknown sentence report"
    ! ls | grep -qi '^new\.mu$' || fail "a new menu file after a syntax error"
    ;;
case_lf_line_ends)
    # A text made with LF line ends alone (a case made outside the project) is one line.
    cp "$KARSEL_SOURCE_DIR"/tests/cases/menu/menuspec-lf-line-ends/* .
    # One word, ("A"), and no "(" word: nothing is said and nothing is made, in check and
    # build mode alike.
    "$BIN/newmuks" fixed.mu case.txt ? > screen1.txt
    "$BIN/newmuks" fixed.mu case.txt new.mu > screen2.txt
    [ ! -s screen1.txt ] && [ ! -s screen2.txt ] || fail "output for a text without a ( word"
    ! ls | grep -qi '^new\.mu$' || fail "a new menu file from a text without a ( word"
    # The words run together: the last one is BOGUS), on line 1.
    "$BIN/newmuks" fixed.mu error.txt ? > screen.txt
    { printf '\\\b'; printf '\r\n%.0s' 1 2 3 4 5 6 7 8 9; printf '( "A" BOGUS)\r\n\r\n'
      printf '***** ERROR *****   Line# 1\r\n'
      printf '%-63s%s\r\n' 'Unexpected:' 'BOGUS)'; } > expected.txt
    expect_bytes expected.txt screen.txt "report for a text with LF line ends"
    # The same text with CR LF line ends (as unix2dos or sed 's/$/\r/' make it) is a tree.
    sed 's/$/\r/' case.txt > fixed.txt
    "$BIN/newmuks" fixed.mu fixed.txt new.mu > screen.txt
    ls | grep -qi '^new\.mu$' || fail "no new menu file from the converted text: $(cat screen.txt)"
    ;;
case_build_copy_fails)
    # A seed made outside the project whose data cannot be copied into the new file: "Cannot
    # create:" with the new name, no new menu file, and an earlier one stays as it was.
    cp "$KARSEL_SOURCE_DIR"/tests/cases/menu/build-copy-fails-file-deleted/* .
    "$BIN/newmuks" s.mu sp.txt new.mu > screen.txt
    printf '\\\bCannot create: new.MU\r\n' > expected.txt
    expect_bytes expected.txt screen.txt "a failed copy"
    ! ls | grep -qi '^new\.mu$' || fail "a new menu file is left after a failed copy"
    echo "earlier menu" > NEW.MU
    "$BIN/newmuks" s.mu sp.txt new.mu > screen.txt
    expect_bytes expected.txt screen.txt "a failed copy over an earlier file"
    [ "$(cat NEW.MU)" = "earlier menu" ] || fail "the earlier menu file changed"
    ;;
no_tree)
    # No "(" word: nothing at all, in check and build mode.
    printf 'no tree "(" here (x\r\n' > spec.txt
    "$BIN/newmuks" seed.mu spec.txt ? > screen1.txt
    "$BIN/newmuks" seed.mu spec.txt new.mu > screen2.txt
    [ ! -s screen1.txt ] && [ ! -s screen2.txt ] || fail "output without a tree"
    ! ls | grep -qi '^new\.mu$' || fail "a new menu file without a tree"
    ;;
no_spec)
    "$BIN/newmuks" seed.mu missing.txt ? > screen.txt
    printf 'Cannot open: missing.txt\r\n' > expected.txt
    expect_bytes expected.txt screen.txt "missing spec file"
    # A spec file whose open or read fails is one that cannot be opened, never a text cut
    # short (which would give "Unexpected end of file", or nothing at all).
    printf 'Cannot open: TREE.TXT\r\n' > expected.txt
    for fault in open:1 read:1=0 seek:1; do
        KARSEL_FAULT="$fault@TREE.TXT" "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
        expect_bytes expected.txt screen.txt "spec file under $fault"
        ! ls | grep -qi '^new\.mu$' || fail "a new menu file from a spec file under $fault"
    done
    # A seed that cannot be opened is reported before the spec file is looked at.
    "$BIN/newmuks" nosuch.dat missing.txt new.mu > screen.txt
    printf 'Cannot open: nosuch.MU\r\n' > expected.txt
    expect_bytes expected.txt screen.txt "missing seed in build mode"
    ! ls | grep -qi '^new\.mu$' || fail "a new menu file without a seed"
    ;;
cannot_create)
    "$BIN/newmuks" seed.mu TREE.TXT nofolder/new.mu > screen.txt
    printf 'Cannot create: nofolder/new.MU\r\n' > expected.txt
    expect_bytes expected.txt <(no_progress screen.txt) "new file in a missing folder"
    ;;
faults)
    # A write, read-back, seek or close that fails anywhere while the new file is made: the
    # message, and no menu file left that looks complete. The built bytes go out in write 1
    # (after seek 1); writes 2 to 5 and the reads are the finish's (header, defaults, directory).
    for fault in create:1 write:1 write:1=0 write:2=0 write:2 write:3+ write:5 read:1 read:3 seek:1 close:1; do
        rm -f NEW.MU new.mu new.MU
        KARSEL_FAULT="$fault@NEW.MU" "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
        printf 'Cannot create: new.MU\r\n' > expected.txt
        expect_bytes expected.txt <(no_progress screen.txt) "message under fault $fault"
        ! ls | grep -qi '^new\.mu$' || fail "a new menu file is left under fault $fault"
    done
    # The user's earlier file of that name (here a copy of the seed, which a build would
    # change) stays as it was under every fault.
    cp seed.mu OLD.MU
    for fault in create:1 write:1 write:2 read:3 seek:1 close:1 rename:1; do
        cp OLD.MU NEW.MU
        KARSEL_FAULT="$fault@NEW.MU" "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
        expect_bytes OLD.MU NEW.MU "the earlier new menu file under $fault"
    done
    rm -f NEW.MU
    # A seek or read of the seed that fails, at every position of a clean run: check mode is
    # quiet or says "Cannot open:" with the seed name; build mode makes the same file as a
    # clean run or says so and leaves no menu file.
    "$BIN/newmuks" seed.mu TREE.TXT clean.mu > /dev/null
    KARSEL_FAULT_TRACE="$WORK/trace.txt" "$BIN/newmuks" seed.mu TREE.TXT new.mu > /dev/null
    rm -f NEW.MU
    printf 'Cannot open: seed.MU\r\n' > expected.txt
    failed=0
    for op in seek read; do
        count=$(grep -c "^$op seed.mu$" trace.txt)
        for ((i = 1; i <= count; i++)); do
            KARSEL_FAULT="$op:$i@seed.mu" "$BIN/newmuks" seed.mu TREE.TXT ? > screen.txt
            if [ -n "$(no_progress screen.txt)" ]; then
                expect_bytes expected.txt <(no_progress screen.txt) "check mode under $op:$i"
            fi
            KARSEL_FAULT="$op:$i@seed.mu" "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
            if ls | grep -qi '^new\.mu$'; then
                expect_bytes CLEAN.MU NEW.MU "new menu file under $op:$i"
                [ -z "$(no_progress screen.txt)" ] || fail "a message with a whole menu file under $op:$i"
                rm -f NEW.MU
            else
                expect_bytes expected.txt <(no_progress screen.txt) "build mode under $op:$i"
                failed=$((failed + 1))
            fi
        done
    done
    [ "$failed" -ge 8 ] || fail "only $failed fault positions failed the run"
    # A seed read that comes short while the seed is copied into the new file.
    KARSEL_FAULT="read:1+=7@SEED.MU" "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt
    expect_bytes expected.txt <(no_progress screen.txt) "a short seed read"
    ! ls | grep -qi '^new\.mu$' || fail "a new menu file is left after a short seed read"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
