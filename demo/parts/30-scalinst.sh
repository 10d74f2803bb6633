#!/usr/bin/env bash
# scalinst: installs a two-disk typeface package in batch mode into a host directory, then
# shows the catalogue's records and a summary of every subset font.
set -euo pipefail
"$BIN/mkpkg" "$DEMO/typefaces.pkg" package
cp -r package/host karsel
echo "--- the package's table of contents (disk 1), and the catalogue before"
cat package/disk1/tfp.cfg | tr -d '\r'
"$BIN/fnxdump" karsel/FONTS.FNX
echo "--- scalinst -b=package,ASCII,karsel (both disks' files in one folder)"
"$BIN/scalinst" "-b=$WORK/package/merged,ASCII,$WORK/karsel"
echo "--- the catalogue after"
"$BIN/fnxdump" karsel/FONTS.FNX
echo "--- SCALINST.DAT"
tr -d '\r' < karsel/SCALINST.DAT; echo
for font in karsel/*.SKO; do
    echo "--- $(basename "$font")"
    "$BIN/skfdump" "$font" | sed -n '/^header/,/^private/p' | grep -E 'font-size|layout|first|vendor|date'
done
