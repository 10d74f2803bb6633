#!/usr/bin/env bash
# Whole-program timing of wrpsave and wrpdump against zstd -3 -T1, gzip -6 and their decoders,
# side by side in one run. Three worksheets: CELLS generated cells (60% numbers, 25% labels,
# 10% formulas, with repeated rows and neighbours), the same number of cells in rows of 256
# columns, and 16 copies of the first joined (time should grow 16-fold: linear). In each of RUNS
# rounds every tool runs once on a worksheet, interleaved, so a slow moment of the machine hits
# all of them alike; the figures are medians over the rounds, and each ratio is the median of
# the per-round ratios. Peak memory is the maximum resident set size (/usr/bin/time).
# The read-once baseline reads the whole input once and writes its first 32%, about what wrpsave
# writes: head -c writes the 32% and cat reads the rest (head alone would stop reading there).
# Usage: compare.sh BIN_DIR [CELLS] [RUNS]
set -euo pipefail
BIN=$(cd "$1" && pwd)
CELLS=${2:-1000000}
RUNS=${3:-7}
((RUNS >= 7)) || { echo "compare.sh: at least 7 rounds" >&2; exit 2; }
for tool in zstd gzip /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "compare.sh: $tool is needed (apt-get install ${tool##*/})" >&2; exit 2; }
done
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
cd "$W"
printf 'Secret7\n' > pw.txt

# run NAME COMMAND...: one timed run; appends "seconds KB" to NAME.t.
run() {
    local name=$1 t0 t1
    shift
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$name.rss" "$@" > /dev/null
    t1=$EPOCHREALTIME
    echo "$t0 $t1 $(cat "$name.rss")" | awk '{ printf "%.6f %d\n", $2 - $1, $3 }' >> "$name.t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
seconds() { cut -d' ' -f1 "$1.t" | median; }
peak() { cut -d' ' -f2 "$1.t" | sort -n | tail -1; }
# ratio A B: median over the rounds of A's time / B's time.
ratio() { paste -d' ' "$1.t" "$2.t" | awk '{ print $1 / $3 }' | median; }

# bench SHEET: every tool on SHEET.rec, RUNS interleaved rounds; then the table.
bench() {
    local s=$1 S=${1^^} size keep
    size=$(stat -c %s "$s.rec")
    keep=$((size * 32 / 100))
    "$BIN/wrpsave" "$s.rec" "$S.WRP"
    "$BIN/wrpsave" --password-file pw.txt "$s.rec" "${S}P.WRP"
    zstd -3 -T1 -q -f "$s.rec" -o "$s.zst"
    gzip -6 -c "$s.rec" > "$s.gz"
    for _ in $(seq "$RUNS"); do
        run "$s.wrpsave" "$BIN/wrpsave" "$s.rec" "$S.WRP"
        run "$s.zstd" zstd -3 -T1 -q -f "$s.rec" -o "$s.zst"
        run "$s.once" sh -c "{ head -c $keep; cat > /dev/null; } < '$s.rec' > '$s.part'"
        run "$s.pw" "$BIN/wrpsave" --password-file pw.txt "$s.rec" "${S}P.WRP"
        run "$s.wrpdump" "$BIN/wrpdump" -o "$S.BACK" "$S.WRP"
        run "$s.zstdd" zstd -d -q -f "$s.zst" -o "$s.unz"
        run "$s.gzipd" sh -c "gzip -d -c '$s.gz' > '$s.ungz'"
        [ "$s" = joined ] || run "$s.gzip" sh -c "gzip -6 -c '$s.rec' > '$s.gz'"
    done
    cmp -s "$s.rec" "$S.BACK" || { echo "wrpdump does not read $s back unchanged" >&2; exit 1; }
    echo
    echo "$s: $size bytes of records, $RUNS rounds (medians)"
    printf '  %-22s %9s %8s %12s %9s %10s\n' tool seconds "MB/s" bytes "of input" "peak KB"
    line() {  # label name output-file
        local t
        t=$(seconds "$2")
        awk -v n="$1" -v t="$t" -v s="$size" -v o="$(stat -c %s "$3")" -v m="$(peak "$2")" \
            'BEGIN { printf "  %-22s %9.3f %8.1f %12d %8.2f%% %10d\n", n, t, s / t / 1e6, o, 100 * o / s, m }'
    }
    line "wrpsave" "$s.wrpsave" "$S.WRP"
    line "wrpsave, password" "$s.pw" "${S}P.WRP"
    line "zstd -3 -T1" "$s.zstd" "$s.zst"
    [ "$s" = joined ] || line "gzip -6" "$s.gzip" "$s.gz"
    line "read once, write 32%" "$s.once" "$s.part"
    line "wrpdump -o" "$s.wrpdump" "$S.BACK"
    line "zstd -d" "$s.zstdd" "$s.unz"
    line "gzip -d" "$s.gzipd" "$s.ungz"
    printf '  wrpsave speed / zstd -3 -T1 speed:      %6.2f  (goal at least 1.5)\n' "$(ratio "$s.zstd" "$s.wrpsave")"
    printf '  wrpsave size / zstd -3 size:            %6.3f\n' \
        "$(awk -v a="$(stat -c %s "$S.WRP")" -v b="$(stat -c %s "$s.zst")" 'BEGIN { print a / b }')"
    printf '  wrpsave time / read-once time:          %6.2f  (goal at most 3)\n' "$(ratio "$s.wrpsave" "$s.once")"
    printf '  wrpsave time with / without password:   %6.2f\n' "$(ratio "$s.pw" "$s.wrpsave")"
    printf '  wrpdump speed / gzip -d speed:          %6.2f  (goal at least 1)\n' "$(ratio "$s.gzipd" "$s.wrpdump")"
    printf '  wrpdump speed / zstd -d speed:          %6.2f\n' "$(ratio "$s.zstdd" "$s.wrpdump")"
    printf '  peak memory / input size: wrpsave %.2f, wrpdump %.2f (of the worksheet %.2f)\n' \
        "$(awk -v m="$(peak "$s.wrpsave")" -v s="$size" 'BEGIN { print m * 1024 / s }')" \
        "$(awk -v m="$(peak "$s.wrpdump")" -v s="$size" 'BEGIN { print m * 1024 / s }')" \
        "$(awk -v m="$(peak "$s.wrpdump")" -v s="$(stat -c %s "$S.WRP")" 'BEGIN { print m * 1024 / s }')"
}

"$BIN/mkrecords" --generate "$CELLS" --seed 1 sheet.rec
"$BIN/mkrecords" --generate "$CELLS" --columns 256 --seed 1 wide.rec
for _ in $(seq 16); do cat sheet.rec; done > joined.rec
echo "worksheets: $CELLS cells (sheet), $CELLS cells in rows of 256 columns (wide), 16 sheets joined (joined)"
bench sheet
bench wide
bench joined
awk -v j="$(seconds joined.wrpsave)" -v s="$(seconds sheet.wrpsave)" -v dj="$(seconds joined.wrpdump)" \
    -v ds="$(seconds sheet.wrpdump)" \
    'BEGIN { printf "\nlinear time: joined / (16 x sheet): wrpsave %.2f, wrpdump %.2f (1.00 is linear)\n", j / (16 * s), dj / (16 * ds) }'
