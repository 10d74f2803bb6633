#!/usr/bin/env bash
# newmuks check and build modes: the sample tree written as MenuSpec, edited by a script
# (a pick renamed, a pick with a sentence added, a submenu added), checked, built into
# custom.mu, and written again from custom.mu to show that the edit is in the new menu file.
set -euo pipefail

seed=$(find "$WORK/../10-newmuks" -maxdepth 1 -iname karsel.mu 2>/dev/null | head -n 1 || true)
if [ -z "$seed" ]; then
    "$BIN/mkmenu" "$DEMO/karsel.mudesc" karsel.mu
    seed=karsel.mu
fi
cp "$seed" seed.mu

echo "--- the sample tree as MenuSpec (tree.txt), first lines"
"$BIN/newmuks" seed.mu tree.txt > /dev/null
head -n 8 tree.txt | tr -d '\r'

# The edit: "Copy" becomes "Dupli~cate" (hot key C at 6) with a two-pick submenu, and a new
# pick "Sort now" with the sentence Data;Sort follows "Move".
awk '
    { sub(/\r$/, "") }
    /^ "Copy" / { sub(/"Copy"/, "\"Dupli~cate\"") }
    { printf "%s\r\n", $0 }
    /^      "Copy a cell or range"/ {
        printf " (\r\n  \"Cells\"  Quit ?=31 {/ Copy;Range}\r\n       \"Copy cells only\"\r\n"
        printf "  \"~~FFormats\"  Stay ?=32 {/ Range;Format}\r\n       DISPLAY-ONLY\r\n )\r\n"
    }
    /^      "Move a cell or range"/ {
        printf " \"Sort now\"  Quit ?=11 {/ data;sort}\r\n      \"Sort the current range\"\r\n"
    }
' tree.txt > custom.txt
echo "--- the edit (diff tree.txt custom.txt)"
diff <(tr -d '\r' < tree.txt) <(tr -d '\r' < custom.txt) || true

echo "--- check mode: only the turning progress characters, no message"
"$BIN/newmuks" seed.mu custom.txt ? > check.out
od -c check.out | head -n 3

echo "--- a broken copy of the edit is reported with its last lines"
sed 's/{\/ data;sort}/{\/ data;sorting}/' custom.txt > broken.txt
"$BIN/newmuks" seed.mu broken.txt ? | sed -e 's/[|/\\-]\x08//g' | tr -d '\r' | tail -n 4

echo "--- build mode: custom.mu"
"$BIN/newmuks" seed.mu custom.txt custom.mu > build.out
custom=$(ls | grep -i '^custom\.mu$')
echo "$custom: $(wc -c < "$custom") bytes (the seed: $(wc -c < seed.mu) bytes)"

echo "--- custom.mu written again (again.txt): the edit is there"
"$BIN/newmuks" "$custom" again.txt > /dev/null
grep -n -e 'Dupli~cate' -e '"Cells"' -e 'Formats' -e 'Sort now' again.txt | tr -d '\r'

# Building from the text that custom.mu gives and writing it once more changes nothing.
"$BIN/newmuks" "$custom" again.txt custom2.mu > /dev/null
"$BIN/newmuks" "$(ls | grep -i '^custom2\.mu$')" again2.txt > /dev/null
cmp again.txt again2.txt
echo "--- again.txt read, built and written once more gives the same text"
