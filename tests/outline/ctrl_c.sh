#!/usr/bin/env bash
# outlinst stopped by Ctrl-C while it waits for the menu name: the job file 001xyz is removed,
# the exit status is 1 and the list file and catalogue are as they were.
set -euo pipefail
source "$KARSEL_SOURCE_DIR/tests/outline/fixture.sh"
cp karsel/OUTLINST.DAT karsel/fonts.fnx .
mkfifo keys
KARSEL_DRIVE_G="$WORK/gdrive" "$BIN/outlinst" "g:,ascii,$WORK/karsel" < keys > screen.txt 2>&1 &
pid=$!
exec 3> keys
for _ in $(seq 200); do grep -q 'Please type font name' screen.txt && break; sleep 0.05; done
grep -q 'Please type font name' screen.txt || fail "no question: $(cat screen.txt)"
ls | grep -qix 001xyz || fail "no job file while the question waits"
# A break that comes just before the wait begins is seen at the next key: send it again until
# the program has gone.
for _ in $(seq 100); do kill -INT $pid 2>/dev/null || break; sleep 0.1; done
set +e; wait $pid; status=$?; set -e
exec 3>&-
[ $status = 1 ] || fail "exit status $status"
! ls | grep -qix 001xyz || fail "job file left"
cmp -s OUTLINST.DAT karsel/OUTLINST.DAT || fail "OUTLINST.DAT changed"
cmp -s fonts.fnx karsel/fonts.fnx || fail "fonts.fnx changed"
echo ok
