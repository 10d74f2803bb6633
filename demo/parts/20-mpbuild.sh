#!/usr/bin/env bash
# mpbuild: compiles the demo's seed menu file and the edited custom.mu into .MP files and
# lists both with rscdump (the header record, id 0, stays behind).
set -euo pipefail
# Paths stay relative: mpbuild takes paths of at most 64 characters.
seed=../10-newmuks/karsel.mu
custom=../11-newmuks-edit/custom.mu
[ -f "$seed" ] || { "$BIN/mkmenu" "$DEMO/karsel.mudesc" karsel.mu; seed=karsel.mu; }
mkdir -p menus
for menu in "$seed" "$custom"; do
    # DOS names match in any case (build mode names its new file in upper case).
    [ -n "$(find "$(dirname "$menu")" -maxdepth 1 -iname "$(basename "$menu")" 2>/dev/null)" ] || continue
    echo "--- mpbuild $(basename "$menu") menus"
    "$BIN/mpbuild" "$menu" menus | tr -d '\r'
    echo
done
for mp in menus/*.MP; do
    echo "--- rscdump $mp"
    "$BIN/rscdump" "$mp"
done
