#!/usr/bin/env bash
# Whole-program timing of newmuks check and build mode on the largest legal tree: reports the
# process time (user + system) of each run, the best of REPEAT runs (default 5).
set -euo pipefail
BIN=${1:?usage: run.sh BUILD/bin}
here=$(cd "$(dirname "$0")" && pwd)
repeat=${REPEAT:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$BIN/mkmenu" "$here/seed.mudesc" seed.mu
awk -f "$here/largest.awk" > largest.txt
menus=$(grep -c '(.$' largest.txt || true)
picks=$(grep -c '"Pick' largest.txt || true)
echo "tree: $menus menus, $picks picks, $(wc -c < largest.txt) bytes of MenuSpec"

# Process time of one run in milliseconds, from the shell's child times.
run_ms() {
    local before after
    before=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
    "$@" > out.txt
    after=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
    echo $(( (after - before) * 1000 / $(getconf CLK_TCK) ))
}
best() {
    local label=$1; shift
    local b=999999 t
    for _ in $(seq "$repeat"); do
        t=$(run_ms "$@")
        (( t < b )) && b=$t
    done
    echo "$label: $b ms process time (best of $repeat)"
}
"$BIN/newmuks" seed.mu largest.txt ? > check.txt
if [ -s check.txt ] && tr -d '|/\\\-\b' < check.txt | grep -q .; then
    echo "the largest tree does not check:"; tr -d '\b' < check.txt | tail -n 4; exit 1
fi
best "check" "$BIN/newmuks" seed.mu largest.txt ?
best "check and build" "$BIN/newmuks" seed.mu largest.txt new.mu
"$BIN/newmuks" new.mu back.txt > /dev/null
echo "new.mu: $(wc -c < new.mu) bytes; its tree written back: $(grep -c '"Pick' back.txt) picks"
