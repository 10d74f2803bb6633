#!/usr/bin/env bash
# No output goes through a link: ./links.sh scalinst|outlinst|setup
# A link to a file outside the folder is planted under each name the program writes (its
# outputs, and the scratch names the installers once used), then the program runs; the file
# outside must stay as it was, and an output that was a link becomes a file of its own.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
scratch
flow=$1
tries=0 escapes=0

# plant FOLDER NAME: a fresh victim outside, and a link to it at FOLDER/NAME.
plant() {
    rm -rf outside
    mkdir outside
    echo "VICTIM DATA" > outside/victim
    ln -s "$WORK/outside/victim" "$1/$2"
}

# check WHAT LINK: the victim is untouched and nothing else appeared outside.
check() {
    tries=$((tries + 1))
    if [ "$(cat outside/victim)" != "VICTIM DATA" ] || [ "$(ls outside)" != victim ]; then
        escapes=$((escapes + 1))
        fail "$1: written through the link $2"
    fi
}

case $flow in
scalinst)
    "$BIN/mkpkg" "$SRC/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    for t in '$FNX$.TMP' '$LST$.TMP' '$SKO$.TMP' DELTA.TDF DELTA.SKF FONTS.FNX SCALINST.DAT VER0.SKO ECS0.SKO; do
        rm -rf inst
        cp -r pk/host inst
        [ ! -e "inst/$t" ] || rm "inst/$t"
        plant inst "$t"
        "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt 2>&1 || true
        check scalinst "inst/$t"
    done
    ;;
outlinst)
    mkdir -p ol/gco ol/run ol/k
    printf 'typeface DELT\nname Delta Roman\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n' > ol/a.txt
    (cd ol/gco && "$BIN/mkgco" ../a.txt DELTA.GCO)
    printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > ol/gco/DELTA.TDF
    printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n' > ol/run/ssascii.fnx
    "$BIN/mkpkg" "$SRC/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    cp pk/host/FONTS.FNX ol/k/
    cp pk/host/SCALINST.DAT ol/k/OUTLINST.DAT
    cp -r ol ol.tpl
    for t in k/tmp.fnx 'k/$LST$.TMP' run/001xyz run/001XYZ k/Delt.sfo k/DELT.SFO k/FONTS.FNX k/OUTLINST.DAT; do
        rm -rf ol
        cp -r ol.tpl ol
        [ ! -e "ol/$t" ] || rm "ol/$t"
        plant ol "$t"
        (cd ol/run && KARSEL_DRIVE_C="$WORK/ol" "$BIN/outlinst" 'C:\gco,ascii,C:\k' <<< $'Delta\n' > /dev/null 2>&1) || true
        check outlinst "ol/$t"
    done
    ;;
setup)
    mkdir -p su/floppy/BIN su/reg
    cp "$BIN/setup" su/floppy/SETUP
    printf '#!/bin/sh\nexit 0\n' > su/floppy/BIN/INSTX.EXE
    printf '; script\r\n' > su/floppy/SETUP.INF
    for t in SETUP.INF INSTX.EXE; do
        rm -rf su/win
        mkdir su/win
        plant su/win "$t"
        (cd su/floppy && KARSEL_WINDOWS="$WORK/su/reg" KARSEL_DRIVE_A="$PWD" KARSEL_WINDIR="C:$WORK/su/win" ./SETUP) 2> err.txt
        check setup "win/$t"
        [ ! -L "su/win/$t" ] && cmp -s "su/win/$t" "su/floppy/$([ $t = INSTX.EXE ] && echo BIN/)$t" ||
            fail "setup: win/$t is not the new copy"
    done
    ;;
*) fail "unknown flow $flow" ;;
esac
echo "$flow: links planted $tries, escapes through links $escapes"
