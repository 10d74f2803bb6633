#!/usr/bin/env bash
# outlinst over an earlier installation, under every injected fault and kill: the host folder
# holds the catalogue, the list file and the subset font of an older Epsilon; the run installs
# the listed Epsilon again and Delta, typed at the question. A run without an error (warnings
# are allowed) is success; an "Error (" line of the
# error log or a stop message ("... aborted", "Can't open ...", "... not found") is a failure.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
FLOW=outlinst
LINK_DIRS="k run"
LINK_NAMES='tmp.fnx $LST$.TMP'
IGNORE="run/error.log run/ERROR.LOG"

# font TYPEFACE NAME WIDTH: the description of a small outline font.
font() {
    printf 'typeface %s\nname %s\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\nchar 66 500\n  ref 0\nchar 67 %s\n  line 3 0\n' "$1" "$2" "$3"
}
fixture() {
    mkdir gco oldgco run k
    font DELT "Delta Roman" 300 > gco/a.txt
    font EPSI Epsilon 300 > gco/b.txt
    font EPSI Epsilon 350 > oldgco/b.txt
    (cd gco && "$BIN/mkgco" a.txt DELTA.GCO && "$BIN/mkgco" b.txt EPSILON.GCO && rm a.txt b.txt)
    (cd oldgco && "$BIN/mkgco" b.txt EPSILON.GCO && rm b.txt)
    printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > gco/DELTA.TDF
    printf 'FONTNAME=Epsilon\r\nFONT=EPS\r\nITALIC=1\r\nMSWEIGHT=400\r\nSERIF=0\r\n' > gco/EPSILON.TDF
    cp gco/EPSILON.TDF oldgco/
    local n
    for n in ssascii.fnx ssroman8.fnx ssgreek.fnx; do printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n66\r\n67\r\n' > run/$n; done
    printf 'package HOSTONLY\nhost\n  record 7 700 SEVE Seven\n  record 3 1 HOST Host Courier\n  list EPSILON.GCO|I|M|S|EPSILON|Eps Menu|720|Epsi\nend\n' > host.pkg
    "$BIN/mkpkg" host.pkg pk
    cp pk/host/FONTS.FNX k/
    cp pk/host/SCALINST.DAT k/OUTLINST.DAT
    rm -r pk host.pkg
    # The earlier installation: the listed Epsilon alone, from the older diskette.
    (cd run && KARSEL_DRIVE_C="$PWD/.." "$BIN/outlinst" 'C:\oldgco,ascii,C:\k' <<< $'\n') || true
    [ -e k/Epsi.sfo ]
    rm -rf oldgco run/error.log run/ERROR.LOG
}
run_flow() {
    (cd run && KARSEL_DRIVE_C="$PWD/.." exec "$BIN/outlinst" 'C:\gco,ascii,C:\k' <<< $'Delta\n' > "$RUN/out.txt" 2> "$RUN/err.txt")
}
# The error log's text may stand on the screen or on standard error.
outcome() {
    if [ "$STATUS" -gt 2 ]; then
        echo unknown
    elif grep -qE "^Error \(|aborted|^(Can't open|Cannot open|Not enough memory)|not found" "$RUN/out.txt" "$RUN/err.txt"; then
        echo failure
    else
        echo success
    fi
}
# A subset font as the inspector shows it, less its creation time.
view() {
    case $1 in
    *.sfo | *.SFO) "$BIN/gcodump" "$1" 2>&1 | grep -v '^created ' || true; echo "status ${PIPESTATUS[0]}" ;;
    *) cat "$1" ;;
    esac
}

sweep_main "$@"
