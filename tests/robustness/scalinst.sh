#!/usr/bin/env bash
# scalinst over an earlier installation, under every injected fault and kill: the host folder
# holds the catalogue, the list file and the subset font of an older package with one typeface
# (Delta); the two-disk package installs Delta again and Echo. "Typeface installation
# completed." with exit 0 is success, or a partial success when it names typefaces that are
# not available; a stop exits 1 with its run error.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
FLOW=scalinst
LINK_DIRS=inst
LINK_NAMES='$FNX$.TMP $LST$.TMP $SKO$.TMP'
# Each typeface: its subset font and the stem of its source files.
FACES="VER0.SKO:DELTA ECS0.SKO:ECHO"

fixture() {
    local pkg="$KARSEL_SOURCE_DIR/tests/scalinst/data/two-disk.pkg"
    "$BIN/mkpkg" "$pkg" pk
    # The older package: Delta alone, with other widths.
    awk '/^typeface/ { n++ } n == 2 && !done { if (/^end/) done = 1; next } { print }' "$pkg" |
        sed 's/width=\([0-9]*\)0/width=\11/' > old.pkg
    "$BIN/mkpkg" old.pkg oldpk
    cp -r oldpk/host inst
    "$BIN/scalinst" "-b=$PWD/oldpk/merged,ascii,$PWD/inst"
    rm -r oldpk old.pkg
}
run_flow() { "$BIN/scalinst" "-b=$PWD/pk/merged,ascii,$PWD/inst" > "$RUN/out.txt" 2> "$RUN/err.txt"; }
outcome() {
    local screen="$RUN/out.txt"
    if [ -s "$RUN/err.txt" ]; then
        echo unknown
    elif grep -q '^Typeface installation completed\.$' "$screen"; then
        [ "$STATUS" = 0 ] || { echo unknown; return; }
        grep -q 'are not available for KRSL' "$screen" && echo partial || echo success
    elif [ "$STATUS" = 1 ] && grep -qE '^Install fatal error [0-9]+ - |Typeface installation begun, but not completed successfully' "$screen"; then
        echo failure
    else
        echo unknown
    fi
}
# A typeface named as not available (by its subset font or its source files) keeps its
# earlier font, or has none; every other one is new.
judge_partial() {
    local face f
    for face in $FACES; do
        f=${face%%:*}
        if grep -qE "($f|${face#*:}\.(SKF|TDF)).* are not available" "$RUN/out.txt"; then
            same "$RUN/work/inst/$f" "$SWEEP_FIX/states/final/inst/$f" && problem silent "$f reported not available, but made"
        else
            same "$RUN/work/inst/$f" "$SWEEP_FIX/states/final/inst/$f" || problem silent "$f reported made, but not a clean run's"
        fi
    done
}

# The entries of a catalogue (one line per record) or of a list file (one per line).
entries() {
    case $1 in
    *.FNX) "$BIN/fnxdump" "$1" | grep -v '^count ' ;;
    *) tr -d '\r' < "$1" | awk 1 | grep -v $'^[ \x1a]*$' || true ;;
    esac
}
# After a typeface failed, the catalogue and the list file may hold the new entries of the
# typefaces that went well: whole when every old entry is there, nothing but old or new
# entries, it reads whole and it ends as the old or the new one ends.
whole_enough() {
    case $1 in inst/FONTS.FNX | inst/SCALINST.DAT) ;; *) return 1 ;; esac
    local got old new
    got=$(entries "$RUN/work/$1" | sort -u) || return 1
    old=$(entries "$SWEEP_FIX/tpl/work/$1" | sort -u)
    new=$(entries "$SWEEP_FIX/states/final/$1" | sort -u)
    [ -z "$(comm -23 <(echo "$got") <(printf '%s\n%s\n' "$old" "$new" | sort -u))" ] || return 1
    [ -z "$(comm -23 <(echo "$old") <(echo "$got"))" ] || return 1
    local end
    end=$(tail -c 3 "$RUN/work/$1" | od -An -c)
    [ "$end" = "$(tail -c 3 "$SWEEP_FIX/tpl/work/$1" | od -An -c)" ] || [ "$end" = "$(tail -c 3 "$SWEEP_FIX/states/final/$1" | od -An -c)" ]
}

sweep_main "$@"
