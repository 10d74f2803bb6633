# Sourced by the outlinst scenarios: a fresh work folder (removed at exit) that is the current
# folder, with the Delta typeface in gdrive/, a catalogue and an empty list file in karsel/ and
# the character set in the folder itself.
BIN="$KARSEL_BUILD_DIR/bin"
CASE="$KARSEL_SOURCE_DIR/tests/cases/outline/empty-stem-line"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"
mkdir gdrive karsel
cp "$CASE/DELTA.GCO" "$CASE/DELTA.TDF" gdrive/
cp "$CASE/fonts.fnx" karsel/
printf '\x1a' > karsel/OUTLINST.DAT
cp "$CASE/ssascii.fnx" .
chmod -R u+w .
