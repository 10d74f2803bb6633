#!/usr/bin/env bash
# Times newmuks write mode on the largest tree that its text can hold (what the reader takes
# back): 251 menus (a root of 16 picks, 16 menus of 16 picks under it, 234 leaf menus that
# share one block of 8 picks, as the 16-bit pick offsets require), 2144 picks in all, every
# pick with a name, a description and a sentence.
# Every round runs write mode, `true` (process start) and a copy (`cp`) of the MenuSpec text it
# writes side by side; it reports the medians of RUNS rounds (default 9, at least 7) of the
# wall times and of the rounds' ratios write / (true + cp).
set -euo pipefail
BIN=$(cd "${1:-build/bin}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../common/paired.sh"
runs=$(rounds)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

awk -f "$HERE/largest.awk" > big.mudesc
"$BIN/mkmenu" big.mudesc big.mu
"$BIN/newmuks" big.mu BIG.SPEC > /dev/null
picks=$(grep -c '?=' BIG.SPEC)
menus=$(grep -c $'^ *(\r$' BIG.SPEC || true)
echo "tree: $menus menus, $picks picks, $(wc -c < BIG.SPEC) bytes of MenuSpec text"

write() { "$BIN/newmuks" big.mu BIG.SPEC > /dev/null; }
TRUE=$(type -P true)
CP=$(type -P cp)
w=() t=() k=() r=()
for ((i = 0; i < runs; i++)); do
    w+=("$(usec write)")
    t+=("$(usec "$TRUE")")
    rm -rf copy && mkdir copy
    k+=("$(usec "$CP" BIG.SPEC copy/)")
    r+=("$(ratio "${w[i]}" "${t[i]}" "${k[i]}")")
done
ms() { printf '%s\n' "$@" | median | awk '{ printf "%.2f", $1 / 1000 }'; }
echo "medians of $runs paired rounds (wall time): true $(ms "${t[@]}") ms, cp $(ms "${k[@]}") ms"
echo "newmuks write mode: $(ms "${w[@]}") ms, $(printf '%s\n' "${r[@]}" | median) times true + cp (with one fsync of the text)"
