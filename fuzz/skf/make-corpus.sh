#!/usr/bin/env bash
# Rebuilds fuzz/corpus/skf_font from the descriptions in seeds/: each seed is an option byte
# (from the seed's name: drop tracks +1, drop pairs +2) followed by the font mkskf makes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mkskf=${1:-$top/build/bin/mkskf}
out="$top/fuzz/corpus/skf_font"
mkdir -p "$out"
for seed in "$here"/seeds/*.txt; do
    name=$(basename "$seed" .txt)
    byte=0
    case "$name" in *-drop) byte=3 ;; esac
    "$mkskf" "$seed" "$out/$name.font"
    { printf "\\x$(printf %02x $byte)"; cat "$out/$name.font"; } > "$out/$name"
    rm "$out/$name.font"
done
