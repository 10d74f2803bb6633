#!/usr/bin/env bash
# mpbuild over a .MP that already exists (made earlier from another menu file), under every
# injected fault and kill. "Done" is success; a failure says ".MP not made" with a file status.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
FLOW=mpbuild

fixture() {
    "$BIN/mkmenu" "$KARSEL_SOURCE_DIR/demo/karsel.mudesc" karsel.mu
    # The earlier menu file: the same menus, one global default changed.
    { cat "$KARSEL_SOURCE_DIR/demo/karsel.mudesc"; echo "defaults-byte 5 77"; } > old.mudesc
    mkdir old out
    "$BIN/mkmenu" old.mudesc old/karsel.mu
    "$BIN/mpbuild" old/karsel.mu out
    rm -r old old.mudesc
}
run_flow() { "$BIN/mpbuild" karsel.mu out > "$RUN/out.txt" 2> "$RUN/err.txt"; }
outcome() {
    local screen
    screen=$(tr -d '\r' < "$RUN/out.txt")
    if [ -s "$RUN/err.txt" ]; then
        echo unknown
    elif [ "$(printf '%s\n' "$screen" | tail -1)" = Done ]; then
        echo success
    elif grep -q '^Error: .MP not made. Error with path: ' <<< "$screen" && grep -q 'File status=[0-9]' <<< "$screen"; then
        echo failure
    else
        echo unknown
    fi
}
LINK_DIRS=out
# The .MP given as the source, from its own folder: the output would be the input.
MISTAKES=1
mistake() { (cd out && exec "$BIN/mpbuild" KARSEL.MP > "$RUN/out.txt" 2> "$RUN/err.txt"); }

sweep_main "$@"
