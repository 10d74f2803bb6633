#!/usr/bin/env bash
# Every worksheet case of tests/cases/wrp through wrpsave: each record file must give exactly
# its expected file (no password, so the check word is 0 on both sides), or the exit status
# and message that the table names, with no output written.
# Usage: cases.sh BIN_DIR CASES_DIR
set -u
BIN=$(cd "$1" && pwd)
CASES=$(cd "$2" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# case (folder/name) | wrpsave options before INPUT | exit status | text the message holds
while IFS='|' read -r name options status message; do
    name=$(echo $name)
    [ -z "$name" ] && continue
    folder=$CASES/$(dirname "$name")
    # wrpsave makes a new OUTPUT under an upper-case name, as DOS names a new file.
    out=$T/$(basename "$name" | tr '[:lower:]' '[:upper:]').WRP
    (cd "$folder" && eval "\"$BIN/wrpsave\" $options $(basename "$name").rec \"$out\"") 2> "$T/err.txt"
    rc=$?
    [ "$rc" -eq "$status" ] || { fail "$name: exit status $rc, not $status: $(cat "$T/err.txt")"; continue; }
    if [ "$status" -eq 0 ]; then
        cmp "$out" "$folder/$(basename "$name").expected.wrp" || fail "$name: not the expected bytes"
    else
        [ -e "$out" ] && fail "$name: output written"
        grep -q -- "$(echo $message)" "$T/err.txt" || fail "$name: message $(cat "$T/err.txt")"
    fi
done <<'TABLE'
empty-byte-string/one-cell-end   |  | 0 |
empty-byte-string/cell-end-short |  | 0 |
empty-byte-string/empty-label    |  | 0 |
text-record-tail/padded-text     |  | 0 |
coordinate-range/range-row-8192  |  | 0 |
coordinate-range/cell-row-8192   |  | 0 |
negative-type/opaque-8041        |  | 0 |
password-15/sheet                | --password-file pw15.txt | 1 | the password is too long
wide-ring/wide-80x256            |  | 0 |
TABLE

[ $failures -eq 0 ] && echo "every worksheet case passed"
exit $((failures != 0))
