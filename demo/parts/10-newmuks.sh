#!/usr/bin/env bash
# newmuks: the usage text, the message for a seed that is not there (its name normalised),
# and write mode on the demo's seed menu file: the main menu tree as MenuSpec text.
set -euo pipefail

echo "--- newmuks without arguments: the usage text"
"$BIN/newmuks" | tr -d '\r'

echo "--- a seed that does not exist: the extension .MU is forced"
echo "(expected: refused with \"Cannot open\")"
"$BIN/newmuks" nosuch.dat | tr -d '\r'

"$BIN/mkmenu" "$DEMO/karsel.mudesc" karsel.mu
echo "--- the seed karsel.mu, made by mkmenu from demo/karsel.mudesc: tree 700 on the screen"
"$BIN/newmuks" karsel.mu | tr -d '\r'

echo "--- write mode into a file (a progress character per menu, then the file)"
"$BIN/newmuks" karsel.mu muspec.txt | od -An -c | head -n 2
echo "MUSPEC.TXT: $(wc -l < MUSPEC.TXT) lines; the same text as on the screen:"
"$BIN/newmuks" karsel.mu | cmp - MUSPEC.TXT && echo "identical"

echo "--- a spec file that cannot be created: the message, then the text on the screen"
echo "(expected: refused with \"Cannot create\"; its folder does not exist)"
"$BIN/newmuks" karsel.mu nosuchdir/muspec.txt | tr -d '\r' | head -n 4
