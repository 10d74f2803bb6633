#!/usr/bin/env bash
# Compares wrpsave with gzip -6 and zstd -3 on one generated worksheet of 1,000,000 cells (60%
# numbers, 25% labels, 10% formulas, with repeated rows and neighbours): input MB/s and output
# bytes, best of RUNS runs each, side by side in one run.
# Usage: compare.sh BIN_DIR [CELLS] [RUNS]
set -euo pipefail
BIN=$(cd "$1" && pwd)
CELLS=${2:-1000000}
RUNS=${3:-5}
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
"$BIN/mkrecords" --generate "$CELLS" --seed 1 "$W/sheet.rec"
size=$(stat -c %s "$W/sheet.rec")

# best wall time in seconds of a command, over RUNS runs
best() {
    local best=""
    for _ in $(seq "$RUNS"); do
        local t0 t1
        t0=$(date +%s.%N)
        "$@" > /dev/null
        t1=$(date +%s.%N)
        best=$(echo "$t0 $t1 ${best:-999}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
    done
    echo "$best"
}
row() {  # name seconds output-file
    awk -v n="$1" -v t="$2" -v s="$size" -v o="$(stat -c %s "$3")" \
        'BEGIN { printf "%-10s %10.1f %12d %8.3f %9.2f%%\n", n, s / t / 1e6, o, t, 100 * o / s }'
}

echo "input: $CELLS cells, $size bytes (record file)"
printf "%-10s %10s %12s %8s %10s\n" tool "MB/s" "bytes" "seconds" "of input"
# wrpsave and wrpdump make new files under upper-case names, as on a DOS disk.
t=$(best "$BIN/wrpsave" "$W/sheet.rec" "$W/SHEET.WRP"); row wrpsave "$t" "$W/SHEET.WRP"
if command -v zstd > /dev/null; then
    t=$(best zstd -3 -q -f "$W/sheet.rec" -o "$W/sheet.zst"); row "zstd -3" "$t" "$W/sheet.zst"
fi
if command -v gzip > /dev/null; then
    t=$(best sh -c "gzip -6 -c '$W/sheet.rec' > '$W/sheet.gz'"); row "gzip -6" "$t" "$W/sheet.gz"
fi
# The compressed worksheet reads back to the same records.
"$BIN/wrpdump" -o "$W/BACK.REC" "$W/SHEET.WRP"
if cmp -s "$W/sheet.rec" "$W/BACK.REC"; then
    echo "wrpdump reads the records back unchanged"
else
    echo "wrpdump does not read the records back" && exit 1
fi
