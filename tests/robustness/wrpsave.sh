#!/usr/bin/env bash
# wrpsave over a compressed worksheet that already exists (saved earlier from other records),
# under every injected fault and kill: ./wrpsave.sh plain|enciphered|windows
# (windows: a sheet of many input blocks and several 256 KB output writes, so that faults hit
# the reads and writes made while the engine codes on its own thread)
# Exit 0 is success; a failure exits 1 (the engine's) or 2 (the harness's) with a message
# naming the file.
set -euo pipefail
MODE=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
FLOW="wrpsave $MODE"
case $MODE in
plain) OPTS=() ;;
enciphered) OPTS=(--password-file pw.txt -e -f short) ;;
windows) OPTS=(--password-file pw.txt) ;;
*) fail "unknown case $MODE" ;;
esac

fixture() {
    printf 'Secret7\n' > pw.txt
    "$BIN/mkrecords" --generate 2000 --seed 9 old.rec
    "$BIN/wrpsave" "${OPTS[@]}" old.rec OUT.WRP
    rm old.rec
    "$BIN/mkrecords" --generate "$([ "$MODE" = windows ] && echo 150000 || echo 3000)" --seed 5 sheet.rec
}
run_flow() { "$BIN/wrpsave" "${OPTS[@]}" sheet.rec OUT.WRP > "$RUN/out.txt" 2> "$RUN/err.txt"; }
outcome() {
    case $STATUS in
    0) [ ! -s "$RUN/err.txt" ] && echo success || echo unknown ;;
    1 | 2) grep -qE 'OUT.WRP|sheet.rec|pw.txt' "$RUN/err.txt" && echo failure || echo unknown ;;
    *) echo unknown ;;
    esac
}
LINK_DIRS=.
# The worksheet given as the input too.
MISTAKES=1
mistake() { "$BIN/wrpsave" "${OPTS[@]}" OUT.WRP OUT.WRP > "$RUN/out.txt" 2> "$RUN/err.txt"; }

sweep_main "$@"
