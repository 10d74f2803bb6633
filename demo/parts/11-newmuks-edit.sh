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

echo "--- the sample tree as MenuSpec (TREE.TXT), first lines"
# New files get upper-case DOS names, so the texts newmuks writes are named in upper case here.
"$BIN/newmuks" seed.mu TREE.TXT > /dev/null
head -n 8 TREE.TXT | tr -d '\r'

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
' TREE.TXT > custom.txt
echo "--- the edit (diff TREE.TXT custom.txt)"
diff <(tr -d '\r' < TREE.TXT) <(tr -d '\r' < custom.txt) || true

echo "--- an editor that saves LF line ends alone: the text is one long line to newmuks"
# MenuSpec lines end at a carriage return, so a text saved with LF line ends must be converted
# before it is checked or built: unix2dos FILE, or  sed -i 's/\r*$/\r/' FILE  as here.
echo "(expected: an error report in line 1)"
tr -d '\r' < custom.txt > lf.txt
"$BIN/newmuks" seed.mu lf.txt ? | sed -e 's/[|/\\-]\x08//g' | tr -d '\r' | tail -n 2
sed -i 's/\r*$/\r/' lf.txt
cmp lf.txt custom.txt && echo "converted with sed: CR LF line ends again, the same text"

echo "--- check mode: only the turning progress characters, no message"
"$BIN/newmuks" seed.mu custom.txt ? > check.out
od -c check.out | head -n 3

echo "--- a broken copy of the edit is reported with its last lines"
echo "(expected: an error report, for the sentence data;sorting that the seed does not have)"
sed 's/{\/ data;sort}/{\/ data;sorting}/' custom.txt > broken.txt
"$BIN/newmuks" seed.mu broken.txt ? | sed -e 's/[|/\\-]\x08//g' | tr -d '\r' | tail -n 4

echo "--- build mode: custom.mu"
"$BIN/newmuks" seed.mu custom.txt custom.mu > build.out
custom=$(ls | grep -i '^custom\.mu$')
echo "$custom: $(wc -c < "$custom") bytes (the seed: $(wc -c < seed.mu) bytes)"

echo "--- custom.mu written again (AGAIN.TXT): the edit is there"
"$BIN/newmuks" "$custom" AGAIN.TXT > /dev/null
grep -n -e 'Dupli~cate' -e '"Cells"' -e 'Formats' -e 'Sort now' AGAIN.TXT | tr -d '\r'

# Building from the text that custom.mu gives and writing it once more changes nothing.
"$BIN/newmuks" "$custom" AGAIN.TXT custom2.mu > /dev/null
"$BIN/newmuks" "$(ls | grep -i '^custom2\.mu$')" AGAIN2.TXT > /dev/null
cmp AGAIN.TXT AGAIN2.TXT
echo "--- AGAIN.TXT read, built and written once more gives the same text"
