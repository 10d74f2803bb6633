#!/usr/bin/env bash
# outlinst writes each committed output (the subset font, the catalogue, the list file) through
# to the disk once before it takes its place, and its job file, which it reads back and removes,
# not at all: three fsyncs for one typeface. Needs strace (skipped without it).
set -euo pipefail
command -v strace > /dev/null || { echo "no strace: skipped"; exit 77; }
source "$KARSEL_SOURCE_DIR/tests/outline/fixture.sh"
strace -f -e trace=fsync,fdatasync,rename -o trace.txt true || { echo "strace cannot trace here: skipped"; exit 77; }
# A leak checker cannot run under a tracer; the other outlinst cases check for leaks.
set +e
printf 'Delta\n' | ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" KARSEL_DRIVE_G="$WORK/gdrive" \
    strace -f -e trace=fsync,fdatasync,rename -o trace.txt "$BIN/outlinst" "g:,ascii,$WORK/karsel" > screen.txt 2>&1
status=$?
set -e
[ "$status" = 1 ] || fail "exit status $status: $(cat screen.txt)"  # outlinst ends with 1 after an install
ls karsel | grep -qi '\.sfo$' || fail "no subset font: $(cat screen.txt)"
syncs=$(grep -cE '(fsync|fdatasync)\(' trace.txt || true)
renames=$(grep -c 'rename(' trace.txt || true)
[ "$syncs" = 3 ] || fail "$syncs fsyncs, not 3: $(cat trace.txt)"
[ "$renames" = 5 ] || fail "$renames renames, not 5 (two job files, three outputs): $(cat trace.txt)"
echo ok
