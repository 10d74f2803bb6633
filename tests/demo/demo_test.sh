#!/usr/bin/env bash
# demo_test.sh BUILD SOURCE: runs the demo into a file, in a scratch folder of its own; it must
# end well, run every part, and hold no control byte but line feeds and tabs.
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash "$source/demo/run.sh" "$build" "$scratch/demo" > "$scratch/out" 2>&1 || { cat "$scratch/out"; exit 1; }
for part in "$source"/demo/parts/*.sh; do
    grep -qx "=== $(basename "$part" .sh)" "$scratch/out" || { echo "part $(basename "$part") did not run"; exit 1; }
done
grep -q '^=== demo finished' "$scratch/out"
if LC_ALL=C grep -naP '[\x00-\x08\x0b-\x1f\x7f]' "$scratch/out" | head -5 | cat -A | grep .; then
    echo "the demo wrote control bytes into a file"; exit 1
fi
echo "the demo ran every part and wrote plain text"
