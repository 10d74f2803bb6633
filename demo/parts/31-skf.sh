#!/usr/bin/env bash
# Scalable fonts: a source font made from its description, shown whole, and a subset font that
# the scalinst part made, shown whole (its characters renumbered to the ASCII codes).
set -euo pipefail
echo "--- mkskf: the sample source font, then skfdump of it"
"$BIN/mkskf" "$DEMO/../tests/skf/data/sample.skfdesc" sample.skf
"$BIN/skfdump" sample.skf
for font in ../30-scalinst/karsel/*.SKO; do
    [ -e "$font" ] || continue
    echo "--- skfdump $(basename "$font") (made by scalinst)"
    "$BIN/skfdump" "$font"
    break
done
