# The start that the newmuks write, check and build scenarios share (sourced by their run.sh):
# a fresh folder that goes at exit, no inherited faults or drive mapping, and the byte checks.
BIN="$KARSEL_BUILD_DIR/bin"
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
cd "$WORK"
unset KARSEL_FAULT KARSEL_DRIVE_C

fail() { echo "FAIL: $*" >&2; exit 1; }
# expect_bytes EXPECTED ACTUAL WHAT: the two files must hold the same bytes.
expect_bytes() { cmp -s "$1" "$2" || { diff <(od -c "$1") <(od -c "$2") | head -30 >&2; fail "$3"; }; }
# no_text_kept NAME WHAT: a text that was not written whole is not kept under NAME (any case).
no_text_kept() {
    local kept
    kept=$(ls | grep -ix "$1" || true)
    [ -z "$kept" ] || fail "$2: $kept is kept"
}
