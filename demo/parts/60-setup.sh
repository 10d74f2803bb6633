#!/usr/bin/env bash
# setup: an installation diskette (a folder mapped as A:) with setup, SETUP.INF and the
# stand-in engine BIN/INSTX.EXE; setup copies the engine and its script into the Windows
# directory and starts it there; the engine copies what its script lists and logs its run.
set -euo pipefail
mkdir -p diskette/BIN windows installed
cp "$BIN/setup" diskette/SETUP
cp "$BIN/instx" diskette/BIN/INSTX.EXE
printf 'Karsel Pro for Windows: read me first.\r\n' > diskette/README.TXT
dos() { echo "C:${1//\//\\}" | tr a-z A-Z; }
printf '; what the engine installs\r\nREADME.TXT -> %s\\README.TXT\r\n' "$(dos "$WORK/installed")" > diskette/SETUP.INF
export KARSEL_DRIVE_A="$WORK/diskette"
export KARSEL_WINDIR="$(dos "$WORK/windows")"
export KARSEL_WINDOWS="$WORK/window-folder"
export KARSEL_TRACE="$WORK/trace.txt"
echo "--- the diskette (A:), and SETUP.INF"
ls diskette diskette/BIN
tr -d '\r' < diskette/SETUP.INF
echo "--- A:\\SETUP, with the Windows directory $KARSEL_WINDIR"
(cd diskette && ./SETUP)
for _ in $(seq 100); do grep -q '^finished' windows/INSTX.LOG 2>/dev/null && break; sleep 0.05; done
echo "--- the Windows directory now"
ls windows
echo "--- the engine's log (windows/INSTX.LOG)"
tr -d '\r' < windows/INSTX.LOG
echo "--- setup's Windows calls, without the reads and writes (trace.txt)"
grep '^SETUP' trace.txt | grep -v -E ' _l(read|write) '
