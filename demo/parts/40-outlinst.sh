#!/usr/bin/env bash
# outlinst: installs two outline typefaces from a hard-disk gcodir into a host directory,
# typing their menu names through a pipe, then shows the catalogue's records, OUTLINST.DAT,
# and one subset font (outlinst shows error.log itself).
set -euo pipefail
mkdir -p gco karsel
"$BIN/mkgco" "$DEMO/outline/delta.gcodesc" gco/DELTA.GCO
"$BIN/mkgco" "$DEMO/outline/epsilon.gcodesc" gco/EPSILON.GCO
printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > gco/DELTA.TDF
printf 'FONTNAME=Epsilon Sans\r\nFONT=EPSILON\r\nITALIC=1\r\nMSWEIGHT=400\r\nSERIF=0\r\n' > gco/EPSILON.TDF
# The character set: A, B, C and one character the fonts lack (a warning in error.log).
printf '$CSDTXT A\r\nLabel: Glyphora ASCII\r\n65 : 65\r\n66 : 66\r\n67 : 67\r\n68 : 68\r\n' > ssascii.fnx
# The host's catalogue comes from the package demo's host directory.
"$BIN/mkpkg" "$DEMO/typefaces.pkg" package > /dev/null
cp package/host/FONTS.FNX karsel/fonts.fnx
: > karsel/OUTLINST.DAT
echo "--- the catalogue before"
"$BIN/fnxdump" karsel/fonts.fnx
echo "--- outlinst gco,ascii,karsel with the menu names typed through a pipe"
echo "(expected: a summary of 2 warnings (135): the character set asks for character 68, which"
echo " neither font has; error.log is shown at the end, and outlinst ends with exit status 1)"
printf 'Delta\nEpsilon\n' | "$BIN/outlinst" "$WORK/gco,ascii,$WORK/karsel" || test $? -eq 1
echo "--- the catalogue after"
"$BIN/fnxdump" karsel/fonts.fnx
echo "--- OUTLINST.DAT"
tr -d '\r\032' < karsel/OUTLINST.DAT
echo "--- karsel/Delt.sfo"
"$BIN/gcodump" karsel/Delt.sfo | sed -n '1,6p;/^char 0/,/^char 1/p'
