#!/usr/bin/env bash
# outlinst under injected faults and sudden kills, installing two typefaces made by mkgco
# (one listed, one asked for) into a host made by mkpkg: ./outlinst.sh faults|kills
#   faults: every write, close, rename and commit of the catalogue, the list file, the job file
#           and both subset fonts fails in turn. A run that reports nothing must leave every
#           file as a clean run makes it; a run that reports a failure leaves no damaged font,
#           and the catalogue and list file whole.
#   kills:  the run is killed (SIGKILL) at every operation on the new catalogue and list file
#           and at sampled points elsewhere, then by real signals after varying sleeps;
#           FONTS.FNX and OUTLINST.DAT are always one of the states a clean run passes through.
set -euo pipefail
case_name=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox
export KARSEL_DRIVE_C="$WORK"

mkdir gco run
font() {
    printf 'typeface %s\nname %s\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\nchar 66 500\n  ref 0\nchar 67 300\n  line 3 0\n' "$1" "$2"
}
font DELT "Delta Roman" > gco/a.txt
font EPSI Epsilon > gco/b.txt
(cd gco && "$BIN/mkgco" a.txt DELTA.GCO && "$BIN/mkgco" b.txt EPSILON.GCO && rm a.txt b.txt)
printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > gco/DELTA.TDF
printf 'FONTNAME=Epsilon\r\nFONT=EPS\r\nITALIC=1\r\nMSWEIGHT=400\r\nSERIF=0\r\n' > gco/EPSILON.TDF
for n in ssascii.fnx ssroman8.fnx ssgreek.fnx; do printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n66\r\n67\r\n' > run/$n; done
printf 'package HOSTONLY\nhost\n  record 7 700 SEVE Seven\n  record 3 1 HOST Host Courier\n  list EPSILON.GCO|I|M|S|EPSILON|Eps Menu|720|Epsi\nend\n' > host.pkg
"$BIN/mkpkg" host.pkg pk > /dev/null
mkdir host
cp pk/host/FONTS.FNX host/
cp pk/host/SCALINST.DAT host/OUTLINST.DAT
FONTS="DELT.SFO EPSI.SFO"
HOST=k
STATE_FILES="FONTS.FNX OUTLINST.DAT"

# install [FAULT]: one run into a fresh copy of the host, answering "Delta" for the new face.
fresh() {
    rm -rf k run/error.log run/ERROR.LOG
    cp -r host k
}
run_outlinst() { cd run && exec "$BIN/outlinst" 'C:\gco,ascii,C:\k' <<< $'Delta\n' > ../screen.txt 2> ../err.txt; }
install() {
    fresh
    set +e
    (KARSEL_FAULT="${1:-}" run_outlinst) 2> /dev/null
    status=$?
    set -e
}
# A subset font as the inspector shows it, less its creation time.
font_dump() { "$BIN/gcodump" "$1" | grep -v '^created '; }

install
[ ! -s err.txt ] || fail "clean run reported: $(cat err.txt)"
mkdir clean states
cp k/FONTS.FNX k/OUTLINST.DAT clean/
for f in $FONTS; do font_dump "k/$f" > "clean/$f.dump"; done
cp host/FONTS.FNX states/FONTS.FNX.old
cp host/OUTLINST.DAT states/OUTLINST.DAT.old
cp clean/FONTS.FNX states/FONTS.FNX.new
cp clean/OUTLINST.DAT states/OUTLINST.DAT.new
rm -rf k
cp -r host k
(cd run && trace_ops ../trace.txt "$BIN/outlinst" 'C:\gco,ascii,C:\k' <<< $'Delta\n')
keep_states install

# judge WHAT: the outcome of one run under a fault.
judge() {
    whole FONTS.FNX "$1"
    whole OUTLINST.DAT "$1"
    local f
    for f in $FONTS; do
        [ ! -e "k/$f" ] || cmp -s <(font_dump "k/$f") "clean/$f.dump" || fail "damaged subset font $f left ($1)"
    done
    if [ ! -s err.txt ] && ! grep -qE "^(Can't open|Cannot open|Not enough memory)|not found$" screen.txt; then
        for f in FONTS.FNX OUTLINST.DAT; do cmp -s "k/$f" "clean/$f" || fail "nothing reported but $f differs ($1)"; done
        for f in $FONTS; do [ -e "k/$f" ] || fail "nothing reported but $f missing ($1)"; done
    fi
}

case $case_name in
faults)
    plans=$(
        fault_plans trace.txt FONTS.FNX write close rename commit
        fault_plans trace.txt OUTLINST.DAT write close rename commit
        fault_plans trace.txt 001XYZ write close
        for f in $FONTS; do fault_plans trace.txt "$f" write close; done
        SWEEP_MAX=3 fault_plans trace.txt FONTS.FNX seek
        SWEEP_MAX=3 fault_plans trace.txt OUTLINST.DAT seek
    )
    [ -n "$plans" ] || fail "nothing to sweep"
    for plan in $plans; do
        install "$plan"
        judge "$plan"
        [ -z "${SWEEP_VERBOSE:-}" ] || echo "$plan: exit $status, $(grep -E "Can't|Cannot|not found" screen.txt | tr '\n' ' ') $(cat err.txt)"
    done
    ;;
kills)
    kill_sweep fresh run_outlinst 1 FONTS.FNX OUTLINST.DAT
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
