#!/usr/bin/env bash
# Times newmuks write mode on the largest tree that its text can hold (what the reader takes
# back): 251 menus (a root of 16 picks, 16 menus of 16 picks under it, 234 leaf menus that
# share one block of 8 picks, as the 16-bit pick offsets require), 2144 picks in all, every
# pick with a name, a description and a sentence.
# Reports the process time (user + system) of one run, averaged over RUNS runs.
set -euo pipefail
BIN=${1:-build/bin}
RUNS=${RUNS:-20}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

awk 'BEGIN {
    split("Worksheet Range Copy Move File Print Graph Data System Edit Format Label", group, " ")
    split("Insert Delete Width Erase Save Load View Sort Fill Name", command, " ")
    for (s = 0; s < 60; s++) {
        sentence[s] = group[s % 12 + 1] ";" command[int(s / 12) % 10 + 1]
        printf "sentence \"%s\" template 0\n", sentence[s]
    }
    print "base"; print "menu"; print "pick \"Template\" data 0102030405060708090a0b0c"
    print "tree 700"
    print "menu"
    for (j = 1; j <= 16; j++) printf "pick \"Main menu pick %02d\" desc \"Opens submenu %d of the main menu\" sub %d query %d\n", j, j, j, j
    next_leaf = 17
    for (i = 1; i <= 16; i++) {
        print "menu"
        for (j = 1; j <= 16; j++) {
            printf "pick \"Submenu %02d pick %02d\" desc \"A pick of submenu %d that runs a command\" sentence \"%s\" query %d",
                i, j, i, sentence[(i * 16 + j) % 60], i * 100 + j
            if (next_leaf <= 250) printf " sub %d", next_leaf++
            printf "\n"
        }
    }
    print "menu"
    for (j = 1; j <= 8; j++) printf "pick \"Leaf pick %02d\" hot 3 \"A\" desc \"Runs its command and stays\" stay sentence \"%s\" query %d\n", j, sentence[j], 10000 + j
    for (m = 18; m <= 250; m++) print "menu shares 17"
}' > big.mudesc
"$BIN/mkmenu" big.mudesc big.mu
"$BIN/newmuks" big.mu BIG.SPEC > /dev/null
picks=$(grep -c '?=' BIG.SPEC)
menus=$(grep -c $'^ *(\r$' BIG.SPEC || true)
echo "tree: $menus menus, $picks picks, $(wc -c < BIG.SPEC) bytes of MenuSpec text"

TIMEFORMAT='%3U %3S'
times=$( { time (for ((i = 0; i < RUNS; i++)); do "$BIN/newmuks" big.mu BIG.SPEC > /dev/null; done) ; } 2>&1 )
read -r user sys <<< "$times"
awk -v u="$user" -v s="$sys" -v n="$RUNS" 'BEGIN {
    printf "newmuks write mode: %.2f ms process time per run (user %.2f + system %.2f), %d runs\n",
        (u + s) * 1000 / n, u * 1000 / n, s * 1000 / n, n }'
