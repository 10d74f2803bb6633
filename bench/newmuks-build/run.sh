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

# Process time (user + system) of one run in milliseconds.
run_ms() {
    local TIMEFORMAT='%3U %3S'
    { time "$@" > out.txt; } 2> timing.txt
    awk '{printf "%d\n", ($1 + $2) * 1000 + 0.5}' timing.txt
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
new=$(ls | grep -i '^new\.mu$')
"$BIN/newmuks" "$new" back.txt > /dev/null  # written as BACK.TXT, the DOS name
echo "$new: $(wc -c < "$new") bytes; its tree written back: $(grep -c '"Pick' BACK.TXT) picks"
