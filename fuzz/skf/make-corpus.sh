#!/usr/bin/env bash
# Rebuilds fuzz/corpus/skf_font from the descriptions in seeds/ and the golden sample of the
# tool tests: each seed is an option byte (a name ending in -drop drops tracks and pairs)
# followed by the font mkskf makes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mkskf=${1:-$top/build/bin/mkskf}
out="$top/fuzz/corpus/skf_font"
mkdir -p "$out"
for seed in "$here"/seeds/*.txt "$top/tests/skf/data/sample.skfdesc"; do
    name=$(basename "$seed" .txt)
    [ "$name" = sample.skfdesc ] && name=sample-drop
    byte=0
    case "$name" in *-drop) byte=3 ;; esac
    "$mkskf" "$seed" "$out/$name.font"
    { printf "\\x$(printf %02x $byte)"; cat "$out/$name.font"; } > "$out/$name"
    rm "$out/$name.font"
done
