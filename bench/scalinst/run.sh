#!/usr/bin/env bash
# Whole-program timing of scalinst on a large package: a generated package of ENTRIES distinct
# typefaces (default 10000, each a description file and a source font of about 1.2 KB) is
# installed in batch mode into a fresh host directory, and the time is set against one copy of
# the package's bytes (the same files copied into a fresh folder). Best of REPEAT runs (default 3).
set -euo pipefail
BIN=${1:?usage: run.sh BUILD/bin}
here=$(cd "$(dirname "$0")" && pwd)
entries=${ENTRIES:-10000}
repeat=${REPEAT:-3}
work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
cd "$work"

# The package: ENTRIES distinct typefaces, each with a new stem.
awk -v n="$entries" -f "$here/../../tests/scalinst/data/many.awk" > big.pkg
"$BIN/mkpkg" big.pkg pk > /dev/null
bytes=$(cat pk/merged/* | wc -c)
[ -z "${KEEP:-}" ] || echo "work folder: $work"
echo "package: $entries typefaces, $(ls pk/merged | wc -l) files, $bytes bytes"

# Wall-clock milliseconds of one run of a command.
wall_ms() {
    local s e
    s=$(date +%s%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s%N)
    echo $(((e - s) / 1000000))
}
copy_once() { rm -rf copy && mkdir copy && cp pk/merged/* copy/; }
install_once() {
    rm -rf inst && cp -r pk/host inst
    "$BIN/scalinst" "-b=$work/pk/merged,ascii,$work/inst"
}
best() {
    local b=999999999 t
    for _ in $(seq "$repeat"); do
        t=$(wall_ms "$@")
        ((t < b)) && b=$t
    done
    echo "$b"
}
copy=$(best copy_once)
install=$(best install_once)
# The split of one more install: the program's own work (user) and the kernel's (system: file
# creation, name look-ups, the flush of every staged output).
TIMEFORMAT='%3U %3S'
{ time install_once > /dev/null 2>&1; } 2> cpu.txt
read -r user sys < cpu.txt
lines=$(grep -c '|' inst/SCALINST.DAT || true)
fonts=$(ls inst | grep -c '\.SKO$' || true)
echo "one copy of the package's bytes: $copy ms"
echo "scalinst install: $install ms ($lines list lines, $fonts subset fonts); user $user s, system $sys s"
awk -v a="$install" -v b="$copy" -v n="$entries" \
    'BEGIN { printf "per typeface: %.2f ms; factor against the copy: %.1f\n", a / n, (b > 0 ? a / b : 0) }'
