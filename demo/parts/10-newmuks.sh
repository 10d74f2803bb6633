#!/usr/bin/env bash
# newmuks: the usage text, the message for a seed that is not there (its name normalised),
# and write mode on the demo's seed menu file: the main menu tree as MenuSpec text.
set -euo pipefail

echo "--- newmuks without arguments: the usage text"
"$BIN/newmuks" | tr -d '\r'

echo "--- a seed that does not exist: the extension .MU is forced"
"$BIN/newmuks" nosuch.dat | tr -d '\r'

"$BIN/mkmenu" "$DEMO/karsel.mudesc" karsel.mu
echo "--- the seed karsel.mu (made by mkmenu from demo/karsel.mudesc): first lines of its tree"
"$BIN/newmuks" karsel.mu | tr -d '\r' | head -n 6

echo "--- write mode into a file: muspec.txt"
"$BIN/newmuks" karsel.mu muspec.txt > /dev/null
wc -l < muspec.txt
