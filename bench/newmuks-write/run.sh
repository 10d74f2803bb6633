#!/usr/bin/env bash
# Times newmuks write mode on the largest tree that its text can hold (what the reader takes
# back): 251 menus (a root of 16 picks, 16 menus of 16 picks under it, 234 leaf menus that
# share one block of 8 picks, as the 16-bit pick offsets require), 2144 picks in all, every
# pick with a name, a description and a sentence.
# Reports the process time (user + system) of one run, averaged over RUNS runs.
set -euo pipefail
BIN=${1:-build/bin}
RUNS=${RUNS:-20}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

awk -f "$HERE/largest.awk" > big.mudesc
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
