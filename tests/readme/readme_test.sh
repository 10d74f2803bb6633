#!/usr/bin/env bash
# readme_test.sh BUILD SOURCE: runs every example of README.md, so the README cannot drift.
#
# The rule: an example is a fenced block that opens with a line ```sh and closes with a line
# ```. Each runs on its own, as a bash script with errexit and pipefail (every command must
# succeed; so that a failure cannot hide, an example runs one command a line rather than
# `a && b`), from a folder that stands for a fresh clone's root: the clone's top-level entries
# as links, and build/ the build under test. An example must exit 0, leave the clone as it
# was, and write nothing outside the scratch folders it makes.
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

clone=$scratch/clone
mkdir "$clone"
for entry in "$source"/* "$source"/.[!.]*; do
    [ -e "$entry" ] || continue
    case $(basename "$entry") in build | build-* | .git) continue ;; esac
    ln -s "$entry" "$clone/$(basename "$entry")"
done
ln -s "$build" "$clone/build"

# The blocks, one file each: ex1.sh, ex2.sh, ... with the README line each starts at.
awk -v dir="$scratch" '
    /^```sh$/ { n++; file = dir "/ex" n ".sh"; printf "" > file; start[n] = NR + 1; inside = 1; next }
    /^```$/ && inside { inside = 0; close(file); next }
    inside { print > file }
    END { for (i = 1; i <= n; i++) print i, start[i] > (dir "/blocks") }
' "$source/README.md"
[ -s "$scratch/blocks" ] || { echo "README.md has no examples"; exit 1; }

failed=0
while read -r n line; do
    touch "$scratch/marker"
    ls -A "$clone" > "$scratch/before"
    if ! (cd "$clone" && bash -euo pipefail "$scratch/ex$n.sh") > "$scratch/out$n" 2>&1 < /dev/null; then
        echo "README.md line $line: the example fails:"; sed 's/^/    /' "$scratch/out$n"; failed=1
    fi
    ls -A "$clone" | diff "$scratch/before" - > /dev/null || { echo "README.md line $line: the example left files in the clone"; failed=1; }
    written=$(find "$source" \( -path "$source/build*" -o -path "$source/.git" \) -prune -o -newer "$scratch/marker" -print)
    [ -z "$written" ] || { echo "README.md line $line: the example wrote into the source tree: $written"; failed=1; }
    if [ -e /tmp/README.TXT ] && [ /tmp/README.TXT -nt "$scratch/marker" ]; then
        echo "README.md line $line: the example wrote /tmp/README.TXT"; failed=1
    fi
done < "$scratch/blocks"
[ $failed -eq 0 ] && echo "$(wc -l < "$scratch/blocks") README examples ran as written"
exit $failed
