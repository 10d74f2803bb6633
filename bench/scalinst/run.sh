#!/usr/bin/env bash
# Whole-program timing of scalinst on large packages: a generated package of N distinct
# typefaces (each a description file and a source font of about 1.2 KB) is installed in batch
# mode into a fresh host directory, and set against one copy of the package's bytes (the same
# files copied into a fresh folder). The two run side by side in interleaved rounds (their
# order swapped every round, so that neither always meets a warm or a busy disk); the figures
# are the medians of the rounds and the median of the rounds' ratios. scalinst writes each
# subset font through to the disk once (fsync) before it takes its place, which a plain copy
# does not: the column "+sync" also counts a `sync` of the copied source fonts (one fsync for
# each, as many as the tool makes for its fonts) in the copy's time. The machine may be shared:
# only the ratios count.
#   run.sh BUILD/bin
#   ENTRIES  package sizes, the last one the main figure (default "1000 10000")
#   ROUNDS   rounds at sizes below 10,000 (default 7, at least 7); 10,000 and more get at least 3
# The last lines give the time per typeface at the smallest and the largest size: equal times
# mean the install grows linearly with the package.
set -euo pipefail
BIN=$(cd "${1:?usage: run.sh BUILD/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sizes=${ENTRIES:-1000 10000}
rounds=${ROUNDS:-7}
((rounds >= 7)) || rounds=7
work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
[ -z "${KEEP:-}" ] || echo "work folder: $work"
cd "$work"
CP=$(type -P cp)
SYNC=$(type -P sync)

# Microseconds of one run of a command (its output dropped).
usec() {
    local s=$EPOCHREALTIME e
    "$@" > /dev/null 2>&1
    e=$EPOCHREALTIME
    echo $(((${e/./} - ${s/./})))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

install_once() { "$BIN/scalinst" "-b=$work/pk/merged,ascii,$work/inst"; }
copy_once() { "$CP" pk/merged/* copy/; }
sync_copies() { "$SYNC" copy/*.SKF; }

# One size: prints "entries bytes rounds copy-ms install-ms ratio ms-per-typeface ratio+sync".
measure() {
    local n=$1 k=$rounds i a b c tool=() copy=() ratio=() synced=()
    if ((n >= 10000)); then
        k=${ROUNDS:-3}
        ((k >= 3)) || k=3
    fi
    rm -rf pk
    awk -v n="$n" -f "$here/../../tests/scalinst/data/many.awk" > big.pkg
    "$BIN/mkpkg" big.pkg pk > /dev/null
    local bytes
    bytes=$(cat pk/merged/* | wc -c)
    for ((i = 0; i < k; i++)); do
        rm -rf inst copy && cp -r pk/host inst && mkdir copy
        if ((i % 2)); then
            b=$(usec copy_once)
            c=$(usec sync_copies)
            a=$(usec install_once)
        else
            a=$(usec install_once)
            b=$(usec copy_once)
            c=$(usec sync_copies)
        fi
        tool+=("$a"); copy+=("$b")
        ratio+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
        synced+=("$(awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN { printf "%.3f", a / (b + c) }')")
    done
    local lines fonts
    lines=$(grep -c '|' inst/SCALINST.DAT || true)
    fonts=$(find inst -name '*.SKO' | wc -l)
    ((lines == n && fonts == n)) || { echo "scalinst installed $lines list lines and $fonts fonts of $n" >&2; exit 1; }
    awk -v n="$n" -v s="$bytes" -v k="$k" -v a="$(printf '%s\n' "${tool[@]}" | median)" \
        -v b="$(printf '%s\n' "${copy[@]}" | median)" -v r="$(printf '%s\n' "${ratio[@]}" | median)" \
        -v y="$(printf '%s\n' "${synced[@]}" | median)" \
        'BEGIN { printf "%8d %10d %6d %10.1f %10.1f %6.2f %12.3f %6.2f\n", n, s, k, b / 1000, a / 1000, r, a / 1000 / n, y }'
}

echo "scalinst against one copy of the package's bytes; medians of interleaved rounds; times in ms"
printf '%8s %10s %6s %10s %10s %6s %12s %6s\n' entries bytes rounds copy scalinst ratio ms/typeface +sync
results=()
for n in $sizes; do
    line=$(measure "$n")
    echo "$line"
    results+=("$line")
done
if ((${#results[@]} > 1)); then
    awk -v f="${results[0]}" -v l="${results[${#results[@]} - 1]}" 'BEGIN {
        split(f, a, " "); split(l, b, " ")
        printf "per typeface: %.3f ms at %d, %.3f ms at %d: %.2f times (1.00 is linear growth)\n",
            a[7], a[1], b[7], b[1], b[7] / a[7]
    }'
fi
