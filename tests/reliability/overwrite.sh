#!/usr/bin/env bash
# Outputs that already exist survive every failure, kill and plain mistake: ./overwrite.sh FLOW
# with FLOW one of newmuks-build, newmuks-write, mpbuild, wrpsave, setup, scalinst, outlinst,
# mistakes.
# Each sweep starts every run from the user's old output, fails each operation of the run in
# turn and kills the run at each operation; every output must then be the old file or the new
# one, byte for byte, and a run that reports success must have made the new one.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
scratch
flow=$1

# The screen without newmuks's progress characters (each one is followed by a backspace).
said() { sed -e 's/[|/\\-]\x08//g' screen.txt | tr -d '\r'; }

# A seed and two MenuSpec texts: the seed's own tree and one with a pick renamed.
menus() {
    "$BIN/mkmenu" "$SRC/tests/newmuks-build/seed.mudesc" seed.mu
    "$BIN/newmuks" seed.mu TREE.TXT > /dev/null
    sed 's/"Open"/"Opxn"/' TREE.TXT > OLD.TXT
    cmp -s TREE.TXT OLD.TXT && fail "the two texts do not differ"
    return 0
}

case $flow in
newmuks-build)
    menus
    TARGETS=NEW.MU
    "$BIN/newmuks" seed.mu TREE.TXT NEW.MU > /dev/null && keep_state new
    "$BIN/newmuks" seed.mu OLD.TXT NEW.MU > /dev/null && keep_state old
    restore() { cp states/NEW.MU.old NEW.MU; }
    run() { "$BIN/newmuks" seed.mu TREE.TXT new.mu > screen.txt 2> err.txt; }
    succeeded() { [ -z "$(said)" ] && [ ! -s err.txt ]; }
    sweep_flow "newmuks build (NEW.MU)"
    ;;
newmuks-write)
    menus
    TARGETS=SPEC.TXT
    cp TREE.TXT SPEC.TXT && keep_state new
    cp OLD.TXT SPEC.TXT && keep_state old
    restore() { cp states/SPEC.TXT.old SPEC.TXT; }
    run() { "$BIN/newmuks" seed.mu spec.txt > screen.txt 2> err.txt; }
    succeeded() { [ -z "$(said)" ] && [ ! -s err.txt ]; }
    sweep_flow "newmuks write (MenuSpec text)"
    ;;
mpbuild)
    "$BIN/mkmenu" "$SRC/demo/karsel.mudesc" karsel.mu
    { cat "$SRC/demo/karsel.mudesc"; echo "defaults-byte 5 77"; } > old.mudesc
    mkdir -p old out
    "$BIN/mkmenu" old.mudesc old/KARSEL.MU
    TARGETS=out/KARSEL.MP
    "$BIN/mpbuild" karsel.mu out > /dev/null && keep_state new
    "$BIN/mpbuild" old/KARSEL.MU out > /dev/null && keep_state old
    cmp -s states/out_KARSEL.MP.old states/out_KARSEL.MP.new && fail "the two .MP files do not differ"
    restore() { cp states/out_KARSEL.MP.old out/KARSEL.MP; }
    run() { "$BIN/mpbuild" karsel.mu out > screen.txt 2> err.txt; }
    succeeded() { tr -d '\r' < screen.txt | grep -qx Done; }
    sweep_flow "mpbuild (.MP)"
    ;;
wrpsave)
    "$BIN/mkrecords" --generate 20000 --seed 5 sheet.rec
    "$BIN/mkrecords" --generate 3000 --seed 9 other.rec
    echo Secret7 > pw.txt
    TARGETS=OUT.WRP
    "$BIN/wrpsave" --password-file pw.txt sheet.rec OUT.WRP && keep_state new
    "$BIN/wrpsave" other.rec OUT.WRP && keep_state old
    restore() { cp states/OUT.WRP.old OUT.WRP; }
    run() { "$BIN/wrpsave" --password-file pw.txt sheet.rec out.wrp > screen.txt 2> err.txt; }
    succeeded() { [ ! -s err.txt ]; }
    sweep_flow "wrpsave (OUTPUT)"
    ;;
setup)
    mkdir -p floppy/BIN win reg
    cp "$BIN/setup" floppy/SETUP
    printf '#!/bin/sh\nexit 0\n' > floppy/BIN/INSTX.EXE
    printf '; the script\r\n' > floppy/SETUP.INF
    export KARSEL_DRIVE_A="$WORK/floppy" KARSEL_WINDOWS="$WORK/reg" KARSEL_WINDIR="C:$WORK/win"
    TARGETS="win/SETUP.INF win/INSTX.EXE"
    cp floppy/SETUP.INF win/SETUP.INF && cp floppy/BIN/INSTX.EXE win/INSTX.EXE && keep_state new
    echo OLD-INF > win/SETUP.INF && echo OLD-ENGINE > win/INSTX.EXE && keep_state old
    BOTH_OR_NONE=1
    restore() {
        cp states/win_SETUP.INF.old win/SETUP.INF
        cp states/win_INSTX.EXE.old win/INSTX.EXE
    }
    run() { (cd floppy && exec ./SETUP) > screen.txt 2> err.txt; }
    succeeded() { [ ! -s err.txt ]; }
    sweep_flow "setup (SETUP.INF and INSTX.EXE)"
    ;;
scalinst)
    # A re-install over an installed host whose subset fonts are old ones: the catalogue and the
    # list stay (the typefaces are listed), both fonts are made anew.
    "$BIN/mkpkg" "$SRC/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    cp -r pk/host inst
    "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > /dev/null
    TARGETS="inst/FONTS.FNX inst/SCALINST.DAT inst/VER0.SKO inst/ECS0.SKO"
    keep_state new
    echo "an old Delta font" > inst/VER0.SKO
    echo "an old Echo font" > inst/ECS0.SKO
    keep_state old
    restore() {
        rm -rf inst
        mkdir inst
        cp pk/host/* inst/
        local t
        for t in $TARGETS; do cp "states/$(echo "$t" | tr '/' '_').old" "$t"; done
    }
    run() { "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt 2> err.txt; }
    succeeded() { grep -q '^Typeface installation completed' screen.txt && ! grep -q 'not available' screen.txt; }
    sweep_flow "scalinst (catalogue, list, subset fonts)"
    ;;
outlinst)
    # A re-install over an installed host whose subset fonts are old ones: both fonts are made
    # anew, the catalogue and the list stay (both typefaces are listed by then).
    export KARSEL_DRIVE_C="$WORK"
    mkdir gco run
    printf 'typeface DELT\nname Delta Roman\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n' > gco/a.txt
    printf 'typeface EPSI\nname Epsilon\nlayout Roman\nchar 65 500\n  line 3 0\n' > gco/b.txt
    (cd gco && "$BIN/mkgco" a.txt DELTA.GCO && "$BIN/mkgco" b.txt EPSILON.GCO && rm a.txt b.txt)
    printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > gco/DELTA.TDF
    printf 'FONTNAME=Epsilon\r\nFONT=EPS\r\nITALIC=1\r\nMSWEIGHT=400\r\nSERIF=0\r\n' > gco/EPSILON.TDF
    printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n' > run/ssascii.fnx
    printf 'package HOSTONLY\nhost\n  record 7 700 SEVE Seven\n  list EPSILON.GCO|I|M|S|EPSILON|Eps Menu|720|Epsi\nend\n' > host.pkg
    "$BIN/mkpkg" host.pkg pk > /dev/null
    mkdir k
    cp pk/host/FONTS.FNX k/
    cp pk/host/SCALINST.DAT k/OUTLINST.DAT
    install_fonts() { (cd run && exec "$BIN/outlinst" 'C:\gco,ascii,C:\k' <<< $'Delta\n' > ../screen.txt 2> ../err.txt); }
    install_fonts || true
    TARGETS="k/FONTS.FNX k/OUTLINST.DAT k/DELT.SFO k/EPSI.SFO"
    keep_state new
    echo "an old Delta font" > k/DELT.SFO
    echo "an old Epsilon font" > k/EPSI.SFO
    keep_state old
    comparable() { "$BIN/gcodump" "$1" | grep -v '^created '; }
    restore() {
        local t
        for t in $TARGETS; do cp "states/$(echo "$t" | tr '/' '_').old" "$t"; done
        rm -f run/001XYZ run/ERROR.LOG
    }
    run() { install_fonts; }
    # outlinst ends with status 1 after a whole run too; a failure is a message on the screen.
    succeeded() { ! grep -qE "^(Can't|Cannot)|not found|Failure|Error \(" screen.txt run/ERROR.LOG 2> /dev/null; }
    sweep_flow "outlinst (catalogue, list, subset fonts)"
    ;;
mistakes)
    # Plain mistakes that once destroyed a file, with no fault at all.
    menus
    cp TREE.TXT SPEC.TXT
    "$BIN/newmuks" nosuch.mu SPEC.TXT > screen.txt
    [ "$(said)" = "Cannot open: nosuch.MU" ] || fail "typo in the seed name: $(said)"
    cmp -s TREE.TXT SPEC.TXT || fail "a typo in the seed name changed SPEC.TXT"
    mkdir t2 && cp seed.mu t2/SEED.MU
    (cd t2 && "$BIN/newmuks" SEED SEED.MU > ../screen.txt)
    said | head -1 | grep -qx 'Cannot create: SEED.MU' || fail "newmuks SEED SEED.MU: $(said | head -1)"
    cmp -s seed.mu t2/SEED.MU || fail "newmuks SEED SEED.MU changed the seed"
    (cd t2 && "$BIN/newmuks" SEED ../TREE.TXT SEED.MU > ../screen.txt)
    [ "$(said)" = "Cannot create: SEED.MU" ] || fail "newmuks SEED TREE SEED.MU: $(said)"
    cmp -s seed.mu t2/SEED.MU || fail "building over the seed changed it"
    "$BIN/mkmenu" "$SRC/demo/karsel.mudesc" karsel.mu
    "$BIN/mpbuild" karsel.mu > /dev/null
    cp KARSEL.MP karsel.mp.before
    "$BIN/mpbuild" KARSEL.MP > screen.txt
    tr -d '\r' < screen.txt | grep -q '^Error: .MP not made' || fail "mpbuild KARSEL.MP: $(cat screen.txt)"
    cmp -s KARSEL.MP karsel.mp.before || fail "mpbuild KARSEL.MP changed KARSEL.MP"
    "$BIN/mkrecords" --generate 100 in.rec
    cp in.rec in.before
    set +e
    "$BIN/wrpsave" in.rec in.rec 2> err.txt
    status=$?
    set -e
    [ $status = 1 ] && cmp -s in.rec in.before || fail "wrpsave INPUT INPUT: status $status, $(cat err.txt)"
    # A setup whose diskette script cannot be opened leaves the installed copies as they were.
    mkdir -p floppy/BIN win reg
    cp "$BIN/setup" floppy/SETUP
    printf '#!/bin/sh\nexit 0\n' > floppy/BIN/INSTX.EXE
    printf '; script\r\n' > floppy/SETUP.INF
    echo OLD-INF > win/SETUP.INF
    echo OLD-ENGINE > win/INSTX.EXE
    (cd floppy && KARSEL_FAULT=open:1@SETUP.INF KARSEL_WINDOWS="$WORK/reg" KARSEL_DRIVE_A="$PWD" \
        KARSEL_WINDIR="C:$WORK/win" ./SETUP) 2> err.txt
    grep -q 'error copying files' err.txt || fail "setup: no message: $(cat err.txt)"
    [ "$(cat win/SETUP.INF)" = OLD-INF ] && [ "$(cat win/INSTX.EXE)" = OLD-ENGINE ] || fail "setup: copies changed"
    echo "mistakes: none destroyed a file"
    ;;
*) fail "unknown flow $flow" ;;
esac
