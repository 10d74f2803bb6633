#!/usr/bin/env bash
# The demo: runs every program on sample files made here, in a scratch folder under the build
# (or the folder given second). Each program's part is a script demo/parts/NN-name.sh, run in
# order with BIN (the built programs), DEMO (this folder) and WORK (its own scratch folder) set.
# Lines that start with "(expected" say that the warning or refusal that follows is meant.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
export BIN="$BUILD/bin"
export DEMO="$(cd "$(dirname "$0")" && pwd)"
SCRATCH="${2:-$BUILD/demo}"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
SCRATCH=$(cd "$SCRATCH" && pwd)

parts() {
    for part in "$DEMO"/parts/*.sh; do
        [ -e "$part" ] || continue
        name=$(basename "$part" .sh)
        export WORK="$SCRATCH/$name"
        mkdir -p "$WORK"
        echo "=== $name"
        (cd "$WORK" && bash "$part")
    done
    echo "=== demo finished; its files are in $SCRATCH"
}

# On a terminal the programs' screen output goes through as it is. Into a file or a pipe it is
# turned into the text a terminal would show: a carriage return or a backspace moves back and
# what follows overwrites, escape sequences and other control bytes are left out. Messages on
# standard error go the same way, so that they stay in order.
screen_text() {
    LC_ALL=C awk '
    {
        sub(/\r$/, "")
        gsub(/\033\[[0-9;?]*[@-~]/, "")
        n = 0; col = 0; delete cell
        for (i = 1; i <= length($0); i++) {
            c = substr($0, i, 1)
            if (c == "\r") col = 0
            else if (c == "\b") { if (col > 0) col-- }
            else if (c == "\t" || c >= " ") { cell[col++] = c; if (col > n) n = col }
        }
        line = ""
        for (i = 0; i < n; i++) line = line ((i in cell) ? cell[i] : " ")
        sub(/ +$/, "", line)
        print line
        fflush()
    }'
}

if [ -t 1 ]; then
    parts
else
    parts 2>&1 | screen_text
fi
