#!/usr/bin/env bash
# Whole-program timing of newmuks check and build mode on the largest legal tree. Every round
# runs check mode, build mode, `true` (process start) and a copy (`cp`) of the seed and the
# MenuSpec text side by side; it reports the medians of RUNS rounds (default 9, at least 7) of
# the wall times and of the rounds' ratios mode / (true + cp).
set -euo pipefail
BIN=$(cd "${1:?usage: run.sh BUILD/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/paired.sh"
runs=$(rounds)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$BIN/mkmenu" "$here/seed.mudesc" seed.mu
awk -f "$here/largest.awk" > largest.txt
menus=$(grep -c '(.$' largest.txt || true)
picks=$(grep -c '"Pick' largest.txt || true)
echo "tree: $menus menus, $picks picks, $(wc -c < largest.txt) bytes of MenuSpec"

"$BIN/newmuks" seed.mu largest.txt ? > check.txt
if [ -s check.txt ] && tr -d '|/\\\-\b' < check.txt | grep -q .; then
    echo "the largest tree does not check:"; tr -d '\b' < check.txt | tail -n 4; exit 1
fi
check() { "$BIN/newmuks" seed.mu largest.txt ? > /dev/null; }
build() { "$BIN/newmuks" seed.mu largest.txt new.mu > /dev/null; }
TRUE=$(type -P true)
CP=$(type -P cp)
c=() b=() t=() k=() rc=() rb=()
for ((i = 0; i < runs; i++)); do
    c+=("$(usec check)")
    b+=("$(usec build)")
    t+=("$(usec "$TRUE")")
    rm -rf copy && mkdir copy
    k+=("$(usec "$CP" seed.mu largest.txt copy/)")
    rc+=("$(ratio "${c[i]}" "${t[i]}" "${k[i]}")")
    rb+=("$(ratio "${b[i]}" "${t[i]}" "${k[i]}")")
done
ms() { printf '%s\n' "$@" | median | awk '{ printf "%.2f", $1 / 1000 }'; }
mid() { printf '%s\n' "$@" | median; }
echo "medians of $runs paired rounds (wall time): true $(ms "${t[@]}") ms, cp $(ms "${k[@]}") ms"
echo "check: $(ms "${c[@]}") ms, $(mid "${rc[@]}") times true + cp"
echo "check and build: $(ms "${b[@]}") ms, $(mid "${rb[@]}") times true + cp (with one fsync of the new file)"
new=$(ls | grep -i '^new\.mu$')
"$BIN/newmuks" "$new" back.txt > /dev/null  # written as BACK.TXT, the DOS name
echo "$new: $(wc -c < "$new") bytes; its tree written back: $(grep -c '"Pick' BACK.TXT) picks"
