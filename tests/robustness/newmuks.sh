#!/usr/bin/env bash
# newmuks over outputs that already exist, under every injected fault and kill: ./newmuks.sh write|build
#   write: the seed's menu tree written as MenuSpec text over the user's edited text;
#   build: a new menu file built from a MenuSpec text over one built earlier from another text.
# newmuks has no success message: silence is success; a failure is one of its "Cannot ..."
# messages with the file's name.
set -euo pipefail
MODE=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
FLOW="newmuks $MODE"

# The screen without the progress characters (each one is followed by a backspace).
said() { sed -e 's/[|/\\-]\x08//g' "$RUN/out.txt" | tr -d '\r'; }

fixture() {
    "$BIN/mkmenu" "$KARSEL_SOURCE_DIR/tests/newmuks-build/seed.mudesc" seed.mu
    "$BIN/newmuks" seed.mu TREE.TXT
    # The user's edits: a renamed pick.
    sed 's/"Open"/"Opxn"/' TREE.TXT > EDITED.TXT
    cmp -s TREE.TXT EDITED.TXT && { echo "the edit changed nothing"; return 1; }
    case $MODE in
    write) mv EDITED.TXT SPEC.TXT; rm TREE.TXT ;;
    build) "$BIN/newmuks" seed.mu EDITED.TXT NEW.MU; rm EDITED.TXT ;;
    esac
}

case $MODE in
write) run_flow() { "$BIN/newmuks" seed.mu spec.txt > "$RUN/out.txt" 2> "$RUN/err.txt"; } ;;
build) run_flow() { "$BIN/newmuks" seed.mu TREE.TXT new.mu > "$RUN/out.txt" 2> "$RUN/err.txt"; } ;;
*) fail "unknown case $MODE" ;;
esac

# A text that cannot be created goes to the screen after the message; a seed or text that
# reads wrong ends in the reader's error report.
outcome() {
    [ ! -s "$RUN/err.txt" ] || { echo unknown; return; }
    local first
    first=$(said | grep -v '^$' | head -1 || true)
    case $first in
    '') echo success ;;
    'Cannot create: spec.txt' | 'Cannot write: spec.txt' | 'Cannot open: seed.MU' | \
        'Cannot create: new.MU' | 'Cannot open: TREE.TXT') echo failure ;;
    *) grep -q '\*\*\*\*\* ERROR \*\*\*\*\*' <<< "$(said)" && echo failure || echo unknown ;;
    esac
}
LINK_DIRS=.
# A typo in the seed name; the seed given as the output.
MISTAKES=2
case $MODE in
write) mistake() { case $1 in 1) set -- nosuch.mu spec.txt ;; 2) set -- seed seed.mu ;; esac; "$BIN/newmuks" "$@" > "$RUN/out.txt" 2> "$RUN/err.txt"; } ;;
build) mistake() { case $1 in 1) set -- nosuch.mu TREE.TXT new.mu ;; 2) set -- seed.mu TREE.TXT seed.mu ;; esac; "$BIN/newmuks" "$@" > "$RUN/out.txt" 2> "$RUN/err.txt"; } ;;
esac

sweep_main "$@"
