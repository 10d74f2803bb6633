#!/usr/bin/env bash
# The demo: runs every program on sample files made here, in a scratch folder under the build.
# Each program's part is a script demo/parts/NN-name.sh, run in order with BIN (the built
# programs), DEMO (this folder) and WORK (its own scratch folder) set.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
export BIN="$BUILD/bin"
export DEMO="$(cd "$(dirname "$0")" && pwd)"
SCRATCH="$BUILD/demo"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
for part in "$DEMO"/parts/*.sh; do
    [ -e "$part" ] || continue
    name=$(basename "$part" .sh)
    export WORK="$SCRATCH/$name"
    mkdir -p "$WORK"
    echo "=== $name"
    (cd "$WORK" && bash "$part")
done
echo "=== demo finished; its files are in $SCRATCH"
