#!/usr/bin/env bash
# One scenario of scalinst, run in a fresh folder with package disks and a host directory made
# by mkpkg from tests/scalinst/data/two-disk.pkg: ./run.sh CASE
set -euo pipefail
case_name=$1
BIN="$KARSEL_BUILD_DIR/bin"
SRC="$KARSEL_SOURCE_DIR"
DATA="$SRC/tests/scalinst/data"
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
cd "$WORK"
unset KARSEL_FAULT KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C

fail() { echo "FAIL: $*" >&2; exit 1; }
# expect_file EXPECTED ACTUAL WHAT: equal bytes, after the work folder's name became @WORK@.
DOSWORK=$(echo "$WORK" | tr 'a-z/' 'A-Z\\')
normalize() { sed "s#$WORK#@WORK@#g; s#${DOSWORK//\\/\\\\}#@WORK@#g" "$1"; }
expect_file() {
    normalize "$2" > "$WORK/actual.norm"
    cmp -s "$1" "$WORK/actual.norm" || { diff "$1" "$WORK/actual.norm" | head -40 >&2; fail "$3"; }
}
expect_text() { printf '%s' "$1" > "$WORK/expected.txt"; expect_file "$WORK/expected.txt" "$2" "$3"; }
# expect_tail TEXT FILE WHAT: the file ends with the text.
expect_tail() {
    printf '%s' "$1" > "$WORK/expected.txt"
    normalize "$2" > "$WORK/whole.norm"
    tail -c "$(wc -c < "$WORK/expected.txt")" "$WORK/whole.norm" > "$WORK/tail.txt"
    expect_file "$WORK/expected.txt" "$WORK/tail.txt" "$3"
}
# The host's catalogue and list file as mkpkg made them (after a stop).
host_unchanged() {
    cmp -s inst/FONTS.FNX pk/host/FONTS.FNX || fail "FONTS.FNX changed"
    [ -n "${1:-}" ] || cmp -s inst/SCALINST.DAT pk/host/SCALINST.DAT || fail "SCALINST.DAT changed"
}
expect_exit() { [ "$1" = "$2" ] || fail "exit status $1, expected $2"; }
contains() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }

"$BIN/mkpkg" "$DATA/two-disk.pkg" pk
cp -r pk/host inst
STOP=$'\nTypeface installation begun, but not completed successfully. You cannot\nuse these typefaces with this application until you return SCALINST\nsuccessfully.\n'
LISTED='DELTA.SKF|R|M|N|Delta|Delta Listed|650|DLX0'
list_delta() { printf 'OLD.SKF|R|M|N|Old|Old Face|700|OLD0\r\n%s\r\n ' "$LISTED" > inst/SCALINST.DAT; }
batch() { set +e; "$BIN/scalinst" "-b=$1" > screen.txt; status=$?; set -e; }
interactive() { set +e; printf "$1" | "$BIN/scalinst" > screen.txt; status=$?; set -e; }

case $case_name in
batch_full)
    # Both typefaces, Echo's font from disk 2 of a package folder that serves both disks.
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 0
    expect_file "$DATA/batch_full.screen" screen.txt "screen"
    printf 'OLD.SKF|R|M|N|Old|Old Face|700|OLD0\r\nDELTA.SKF|R|M|N|Delta|Ve|710|VER0\r\nECHO.SKF|I|B|S|Echo|Ec|720|ECS0\r\n ' > want.dat
    expect_file want.dat inst/SCALINST.DAT "SCALINST.DAT"
    "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
    expect_file "$DATA/batch_full.fnx" fnx.txt "catalogue"
    for f in VER0 ECS0; do
        "$BIN/skfdump" "inst/$f.SKO" > "$f.dump" || fail "skfdump $f.SKO"
        contains "$f.dump" 'first 65'
        contains "$f.dump" 'layout-count 4'
        contains "$f.dump" 'layout-name "ASCII limited"'
        contains "$f.dump" 'vendor-id "GL" charset-id "AS"'
    done
    contains VER0.dump 'char 65 id=1065'
    contains ECS0.dump 'char 68 id=1068'
    # The copied package files and every temporary file are gone.
    [ "$(ls inst | tr '\n' ' ')" = "ECS0.SKO FONTS.FNX SCALINST.DAT SKFASCII.FNX SKFROMA8.FNX VER0.SKO " ] ||
        fail "files left: $(ls inst | tr '\n' ' ')"
    ;;
batch_intl)
    # The international set, a trailing `\` on the location, and the character set's case.
    batch "$WORK/pk/merged,InTl,$WORK/inst\\"
    expect_exit $status 0
    for f in VER0 ECS0; do
        "$BIN/skfdump" "inst/$f.SKR" > "$f.dump" || fail "skfdump $f.SKR"
        contains "$f.dump" 'layout-count 8'
        contains "$f.dump" 'vendor-id "GL" charset-id "R8"'
    done
    contains screen.txt "Subsetting C:$WORK/inst\\VER0.SKR"
    ;;
batch_listed)
    # A listed typeface keeps its number and stem; its old font is overwritten unasked.
    list_delta
    printf 'old font' > inst/DLX0.SKO
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 0
    "$BIN/skfdump" inst/DLX0.SKO > dlx.dump || fail "DLX0.SKO is no font"
    "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
    contains fnx.txt 'kind=6 number=650 flags=0x0800 name="Delta Listed" file="DLX0\0\0\0\0"'
    contains fnx.txt 'kind=6 number=710 flags=0x1003 name="Ec" file="ECS0\0\0\0\0"'
    printf 'OLD.SKF|R|M|N|Old|Old Face|700|OLD0\r\n%s\r\nECHO.SKF|I|B|S|Echo|Ec|710|ECS0\r\n ' "$LISTED" > want.dat
    expect_file want.dat inst/SCALINST.DAT "SCALINST.DAT"
    ;;
batch_no_shortface)
    # Typeface error 2 for one typeface; the other is installed and the run completes.
    grep -v '^  SHORTFACE=Ve' "$DATA/two-disk.pkg" > noshort.pkg
    "$BIN/mkpkg" noshort.pkg pk2
    batch "$WORK/pk2/merged,ascii,$WORK/inst"
    expect_exit $status 0
    expect_tail $'Done.\n\nDELTA.SKF, DELTA.TDF,  are not available for KRSL\nWarning 2 - TDF information is insufficient\n\nTypeface installation completed.\n' screen.txt "report"
    [ ! -e inst/DELTA.TDF ] && [ ! -e inst/DELTA.SKF ] || fail "failed typeface's copies kept"
    [ -e inst/ECS0.SKO ] || fail "Echo not installed"
    "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
    [ "$(grep -c 'kind=6' fnx.txt)" = 2 ] || fail "catalogue: $(cat fnx.txt)"
    ;;
run_errors)
    # Run errors of the argument and the pre-checks: message, stop lines, exit status 1.
    for t in "14|,ascii,$WORK/inst" "15|$WORK/pk/merged,ROMAN8,$WORK/inst" "16|$WORK/pk/merged,ascii," \
             "16|$WORK/pk/merged,ascii,\\"; do
        batch "${t#*|}"
        expect_exit $status 1
        n=${t%%|*}
        case $n in 14) m="Invalid SKF directory" ;; 15) m="Invalid CSD (must be INTL or ASCII)" ;; 16) m="Invalid SKO directory" ;; esac
        expect_text "Install fatal error $n - $m"$'\n'"$STOP" screen.txt "run error $n"
        host_unchanged
    done
    for t in "4|SCALINST.DAT|Cannot find SCALINST.DAT" "2|SKFASCII.FNX|Cannot find SKFASCII.FNX" \
             "1|FONTS.FNX|Cannot find FONTS.FNX"; do
        IFS='|' read -r n file m <<< "$t"
        rm "inst/$file"
        batch "$WORK/pk/merged,ascii,$WORK/inst"
        expect_exit $status 1
        expect_tail $'The location for installation is C:@WORK@/inst\n\n'"Install fatal error $n - $m"$'\n'"$STOP" screen.txt "run error $n"
        [ -z "$(ls inst | grep -E 'TDF|SKF$')" ] || fail "files copied before run error $n"
    done
    ;;
batch_missing_char)
    # A code of the set whose character the font lacks: typeface error 7, no subset font; the
    # typeface stays listed (it was registered before the subset), the other is installed.
    printf '69:1069\r\n' >> inst/SKFASCII.FNX
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 0
    expect_tail $'DELTA.SKF, DELTA.TDF, VER0.SKO are not available for KRSL\nWarning 7 - Character in SKFASCII.FNX is not found in SKF font\n\nTypeface installation completed.\n' screen.txt "report"
    [ ! -e inst/VER0.SKO ] && [ -e inst/ECS0.SKO ] || fail "fonts: $(ls inst)"
    [ ! -e inst/DELTA.SKF ] || fail "copied source font kept"
    contains inst/SCALINST.DAT 'DELTA.SKF|R|M|N|Delta|Ve|710|VER0'
    "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
    if grep -q VER0 fnx.txt; then fail "failed typeface in the catalogue"; fi
    "$BIN/skfdump" inst/ECS0.SKO | grep -q 'layout-count 5' || fail "Echo's layout"
    ;;
update_errors)
    # The list file cannot be rewritten (run error 6), and a catalogue whose kind-6 run has
    # no record after it (run error 13): both stop after the copy, the catalogue as it was.
    set +e; KARSEL_FAULT='create:1@SCALINST.DAT' "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt
    status=$?; set -e
    expect_exit $status 1
    expect_tail $'Working On Disk #2 ...\nInstall fatal error 6 - Cannot open SCALINST.DAT during updating\n'"$STOP" screen.txt "run error 6"
    host_unchanged
    printf 'host\n  record 6 700 OLD0 Old Face\n  charset ascii 65-68 1065\nend\n' > only6.pkg
    "$BIN/mkpkg" only6.pkg only6
    cp only6/host/FONTS.FNX inst/FONTS.FNX
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 1
    expect_tail $'Done.\n\nInstall fatal error 13 - Cannot update FONTS.FNX\n'"$STOP" screen.txt "run error 13"
    cmp -s inst/FONTS.FNX only6/host/FONTS.FNX || fail "catalogue changed"
    ! ls inst | grep -q karsel-staged || fail "staged catalogue left"
    ;;
typed_stem)
    # Every stem VER0 to VERZ is used: the stem is asked for; a name that is not a plain file
    # name, or one in use, is refused. Batch mode cannot ask: typeface error 2.
    for c in 0 1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z; do
        printf 'X%s.SKF|R|M|N|X|X|700|VER%s\r\n' $c $c
    done > inst/SCALINST.DAT
    cp inst/SCALINST.DAT full.dat
    cd inst
    KARSEL_DRIVE_A="$WORK/pk/merged" interactive '\n\na\nn\ny\nn\na/b\nver5\ndlt\n\n'
    expect_exit $status 0
    contains screen.txt $'Input outline file name (less than 4 characters)  The name is already used, try again\nInput outline file name (less than 4 characters)  The name is already used, try again\nInput outline file name (less than 4 characters)  Subsetting C:@WORK@\\INST\\DLT.SKO\n'
    "$BIN/skfdump" DLT.SKO > /dev/null || fail "DLT.SKO"
    contains SCALINST.DAT 'DELTA.SKF|R|M|N|Delta|Ve|710|DLT'
    [ ! -e DLT ] || fail "probe file left"
    cd "$WORK"
    cp full.dat inst/SCALINST.DAT
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 0
    contains screen.txt $'DELTA.SKF, DELTA.TDF,  are not available for KRSL\nWarning 2 - TDF information is insufficient'
    ;;
i_swap)
    # Real disk changes in drive A: Echo's description file lies on disk 2, so opening the
    # package asks for disk 2; the copy then needs disk 1 again (status 5 until it is back),
    # and disk 2 once more (status 6 while disk 1 is still in).
    sed 's/^  tdf ECHO.TDF 1/  tdf ECHO.TDF 2/' "$DATA/two-disk.pkg" > swap.pkg
    "$BIN/mkpkg" swap.pkg sw
    cp -r sw/disk1 drive
    insert() { rm -rf "$WORK/drive"; cp -r "$WORK/sw/disk$1" "$WORK/drive"; }
    cd inst
    mkfifo keys
    KARSEL_DRIVE_A="$WORK/drive" "$BIN/scalinst" < keys > screen.txt &
    pid=$!
    exec 3> keys
    # waitfor N TEXT: until the screen shows TEXT N times.
    waitfor() {
        for _ in $(seq 500); do
            [ "$(grep -cF -- "$2" screen.txt)" -ge "$1" ] && return 0
            sleep 0.02
        done
        kill $pid; fail "screen never showed: $2"
    }
    printf '\n\n' >&3
    waitfor 1 'Place Disk #2 of your Glyphora Scalable Font typeface package in drive A.'
    printf '\n' >&3                       # still disk 1: asked again
    waitfor 1 'This is not Disk 2. Place Disk 2 of your Glyphora Scalable Font'
    insert 2
    printf '\n' >&3
    waitfor 1 'Press A for ASCII'
    printf 'a\ny\n' >&3
    waitfor 1 'Working On Disk #1 ...'
    waitfor 1 'This is not Disk 1. Place Disk 1 of your Glyphora Scalable Font'
    insert 1
    printf '\n' >&3
    waitfor 2 'Place Disk #2 of your Glyphora Scalable Font typeface package in drive A.'
    printf '\n' >&3                       # disk 1 still in
    waitfor 2 'This is not Disk 2. Place Disk 2 of your Glyphora Scalable Font'
    insert 2
    printf '\n' >&3
    set +e; wait $pid; status=$?; set -e
    exec 3>&-
    expect_exit $status 0
    expect_tail $'\nTypeface installation completed.\nPlease remove the disk from drive A.\n' screen.txt "finish"
    [ -e VER0.SKO ] && [ -e ECS0.SKO ] || fail "fonts: $(ls)"
    ;;
i_ctrl_c)
    # Ctrl-C while a question waits: the screen is cleared and the run stops.
    cd inst
    mkfifo keys
    KARSEL_DRIVE_A="$WORK/pk/merged" "$BIN/scalinst" < keys > screen.txt &
    pid=$!
    exec 3> keys
    printf '\n' >&3
    for _ in $(seq 200); do grep -q 'drive A:' screen.txt && break; sleep 0.05; done
    # A break that comes just before the wait begins is seen at the next key: send it again
    # until the program has gone.
    for _ in $(seq 100); do kill -INT $pid 2>/dev/null || break; sleep 0.1; done
    set +e; wait $pid; status=$?; set -e
    exec 3>&-
    expect_exit $status 1
    expect_tail $'\n               To quit, press the <Ctrl-C> keys.\n\n'"$STOP" screen.txt "stop"
    ;;
disks)
    # Disks that are not the package's first disk, an old package, no package; in batch mode
    # each stops the installation.
    mkdir empty old
    printf 'label' > old/label.dat
    for t in "3|empty" "4|old" "5|pk/disk2"; do
        batch "$WORK/${t#*|},ascii,$WORK/inst"
        expect_exit $status 1
        head -2 screen.txt > first.txt
        case ${t%%|*} in
        3) want="This is not a Glyphora Scalable Font typeface package disk." ;;
        4) want="Your Glyphora Scalable Font typeface package was manufactured prior to" ;;
        5) want="This is not Disk 1 of a Glyphora Scalable Font typeface package." ;;
        esac
        expect_text $'\n'"$want"$'\n' first.txt "status ${t%%|*}"
        expect_tail "$STOP" screen.txt "stop after status ${t%%|*}"
        host_unchanged
    done
    # Disk 1 alone: disk 2 is asked for and the folder is still disk 1 (status 6).
    batch "$WORK/pk/disk1,ascii,$WORK/inst"
    expect_exit $status 1
    expect_tail $'Working On Disk #1 ...\nWorking On Disk #2 ...\nThis is not Disk 2. Place Disk 2 of your Glyphora Scalable Font\ntypeface package in the drive and press <ENTER>.\n'"$STOP" screen.txt "status 6"
    [ -e inst/DELTA.SKF ] && [ ! -e inst/ECHO.SKF ] || fail "disk 1 files not copied"
    host_unchanged
    ;;
read_only)
    # A write-protected subset font of a listed typeface: status 23 before anything is copied.
    list_delta
    printf 'old font' > inst/DLX0.SKO
    chmod a-w inst/DLX0.SKO
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 1
    expect_tail $'Working On Disk #1 ...\nC:@WORK@/inst\\DLX0.SKO\n\nThe above *.SKO files already exists with write protection.\n\nSee your DOS manual for the procedures you must use to remove these\nfiles from your hard disk before starting SCALINST again.\n'"$STOP" screen.txt "status 23"
    [ "$(cat inst/DLX0.SKO)" = "old font" ] || fail "protected font changed"
    host_unchanged listed
    ;;
no_space)
    # Too little room on the location's drive: status 7, and nothing half-copied stays.
    set +e; KARSEL_FAULT=free:100 "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt; status=$?; set -e
    expect_exit $status 1
    expect_tail $'Working On Disk #1 ...\n\nThere is not sufficient space on your hard disk to copy the files. Please\nremove unnecessary files from your hard disk before restarting SCALINST.\n'"$STOP" screen.txt "status 7"
    [ ! -e inst/DELTA.TDF ] || fail "partial copy kept"
    host_unchanged
    ;;
copy_faults)
    # A write that comes up short (18) or a close that fails (13): the half-written file goes,
    # and with a failed source font its typeface's description file too.
    for t in '18|write:1@DELTA.TDF|DELTA' '13|close:1@ECHO.SKF|ECHO'; do
        IFS='|' read -r n rule face <<< "$t"
        rm -rf inst && cp -r pk/host inst
        set +e; KARSEL_FAULT=$rule "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt; status=$?; set -e
        expect_exit $status 1
        case $n in 18) m="Can't write destination file!" ;; 13) m="Unable to close file!" ;; esac
        expect_tail $'\n'"$m"$'\n'"$STOP" screen.txt "status $n"
        [ ! -e "inst/$face.TDF" ] && [ ! -e "inst/$face.SKF" ] || fail "status $n: $(ls inst)"
        host_unchanged
    done
    ;;
font_write_faults)
    # The subset font cannot be created or written (typeface error 10): that typeface fails
    # and leaves no font, the other is installed.
    for t in '10|create:1@VER0.SKO|Cannot create SKO during subsetting' \
             '10|write:1@VER0.SKO|Cannot create SKO during subsetting' \
             '10|rename:1@VER0.SKO|Cannot create SKO during subsetting'; do
        IFS='|' read -r n rule m <<< "$t"
        rm -rf inst && cp -r pk/host inst
        set +e; KARSEL_FAULT=$rule "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt; status=$?; set -e
        expect_exit $status 0
        expect_tail $'DELTA.SKF, DELTA.TDF, VER0.SKO are not available for KRSL\n'"Warning $n - $m"$'\n\nTypeface installation completed.\n' screen.txt "typeface error $n"
        [ ! -e inst/VER0.SKO ] && [ -e inst/ECS0.SKO ] || fail "typeface error $n: $(ls inst)"
        if "$BIN/fnxdump" inst/FONTS.FNX | grep -q VER0; then fail "typeface error $n: failed font in the catalogue"; fi
    done
    ;;
reinstall_faults)
    # A re-install whose new subset font cannot be made: the typeface is reported as failed,
    # and the font of the first install, which the catalogue names, stays whole.
    batch "$WORK/pk/merged,ascii,$WORK/inst"
    expect_exit $status 0
    cp inst/VER0.SKO first.sko
    cp inst/FONTS.FNX first.fnx
    for rule in 'create:1@VER0.SKO' 'write:1@VER0.SKO' 'close:1@VER0.SKO' 'commit:1@VER0.SKO' \
                'rename:1@VER0.SKO'; do
        set +e; KARSEL_FAULT=$rule "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt; status=$?; set -e
        expect_exit $status 0
        contains screen.txt 'DELTA.SKF, DELTA.TDF, VER0.SKO are not available for KRSL'
        cmp -s first.sko inst/VER0.SKO || fail "$rule: the installed VER0.SKO was not kept whole"
        cmp -s first.fnx inst/FONTS.FNX || fail "$rule: the catalogue changed"
        if ls inst | grep -q 'karsel-staged'; then fail "$rule: staged font left"; fi
    done
    ;;
fsyncs)
    # Each committed output (two subset fonts, the list file, the catalogue) is written through
    # to the disk once before it takes its place; the copies of the package files, which the
    # installer removes once each typeface is subset, are renamed into place without one.
    command -v strace > /dev/null || { echo "no strace: skipped"; exit 77; }
    strace -f -e trace=fsync,fdatasync -o trace.txt true || { echo "strace cannot trace here: skipped"; exit 77; }
    set +e
    # A leak checker cannot run under a tracer; the other cases check for leaks.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -e trace=fsync,fdatasync,rename -o trace.txt \
        "$BIN/scalinst" "-b=$WORK/pk/merged,ascii,$WORK/inst" > screen.txt
    status=$?
    set -e
    expect_exit $status 0
    expect_file "$DATA/batch_full.screen" screen.txt "screen"
    syncs=$(grep -cE '(fsync|fdatasync)\(' trace.txt || true)
    renames=$(grep -c 'rename(' trace.txt || true)
    [ "$syncs" = 4 ] || fail "$syncs fsyncs, not 4: $(cat trace.txt)"
    [ "$renames" = 8 ] || fail "$renames renames, not 8 (four copies, four outputs): $(cat trace.txt)"
    ;;
large_package)
    # A package of 120 typefaces: every one is registered in package order with its own stem and
    # number, subset and catalogued; tfp.cfg is read a fixed number of times, not once per entry;
    # a second run finds every typeface listed and adds nothing.
    awk -v n=120 -f "$DATA/many.awk" > many.pkg
    "$BIN/mkpkg" many.pkg big > /dev/null
    rm -rf inst && cp -r big/host inst
    set +e
    KARSEL_FAULT_TRACE="$WORK/trace.txt" "$BIN/scalinst" "-b=$WORK/big/merged,ascii,$WORK/inst" > screen.txt
    status=$?
    set -e
    expect_exit $status 0
    opens=$(grep -c '^open tfp.cfg$' trace.txt || true)
    [ "$opens" -le 3 ] || fail "tfp.cfg opened $opens times"
    awk -v n=120 'BEGIN {
        d = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        for (i = 0; i < n; i++)
            printf "F%05d.SKF|R|M|N|Face%d|%s%sface|%d|%s%s%s0\r\n", i, i, substr(d, int(i / 1296) % 36 + 1, 1),
                substr(d, int(i / 36) % 36 + 1, 1), 700 + 10 * i, substr(d, int(i / 1296) % 36 + 1, 1),
                substr(d, int(i / 36) % 36 + 1, 1), substr(d, i % 36 + 1, 1)
        printf " "
    }' > want.dat
    # The host's list was a lone Ctrl-Z: the lines go where its text ends.
    expect_file want.dat inst/SCALINST.DAT "SCALINST.DAT"
    [ "$(ls inst | grep -c '\.SKO$')" = 120 ] || fail "$(ls inst | grep -c '\.SKO$') subset fonts"
    "$BIN/fnxdump" inst/FONTS.FNX > fnx.txt
    [ "$(grep -c '^kind=6 ' fnx.txt)" = 120 ] || fail "catalogue: $(head -3 fnx.txt)"
    contains fnx.txt 'kind=6 number=1890 flags=0x0000 name="03face" file="03B0\0\0\0\0"'
    cp inst/SCALINST.DAT inst/FONTS.FNX .
    batch "$WORK/big/merged,ascii,$WORK/inst"
    expect_exit $status 0
    cmp -s SCALINST.DAT inst/SCALINST.DAT || fail "second run changed SCALINST.DAT"
    cmp -s FONTS.FNX inst/FONTS.FNX || fail "second run changed FONTS.FNX"
    ;;
bad_tfp)
    # A file name in tfp.cfg with a directory part is refused (status 11): nothing outside the
    # package is read and nothing outside the location is written.
    cp -r pk/merged bad
    sed -i 's#^SKF=DELTA.SKF,1#SKF=..\\\\..\\\\DELTA.SKF,1#' bad/tfp.cfg
    batch "$WORK/bad,ascii,$WORK/inst"
    expect_exit $status 1
    expect_text $'\nUnable to open source file!\n'"$STOP" screen.txt "status 11"
    host_unchanged
    ;;
i_none)
    # N to every typeface: status 19 and exit status 1.
    cd inst
    KARSEL_DRIVE_A="$WORK/pk/merged" interactive '\n\na\nn\nx\nN\nn\n'
    expect_exit $status 1
    expect_file "$DATA/i_none.screen" screen.txt "screen"
    cd "$WORK"
    host_unchanged
    ;;
i_some)
    # One typeface of two, chosen one by one; disk 2 is still asked for.
    cd inst
    KARSEL_DRIVE_A="$WORK/pk/merged" interactive '\n\nq\ni\nn\ny\nn\n\n'
    expect_exit $status 0
    expect_file "$DATA/i_some.screen" screen.txt "screen"
    [ -e VER0.SKR ] && [ ! -e ECS0.SKR ] || fail "wrong fonts: $(ls)"
    "$BIN/fnxdump" FONTS.FNX > fnx.txt
    contains fnx.txt 'kind=6 number=710 flags=0x0000 name="Ve" file="VER0\0\0\0\0"'
    ;;
i_drive)
    # Another drive letter typed at the first question.
    cd inst
    KARSEL_DRIVE_B="$WORK/pk/merged" interactive '\nb:\na\ny\n\n'
    expect_exit $status 0
    contains screen.txt $'\nWorking On Disk #1 ...\nPlace Disk #2 of your Glyphora Scalable Font typeface package in drive B.\n'
    expect_tail $'\nTypeface installation completed.\nPlease remove the disk from drive B.\n' screen.txt "finish"
    ;;
i_wrong_drive)
    # No package in the drive: the status and the question again, until the input ends.
    cd inst
    mkdir "$WORK/a"
    KARSEL_DRIVE_A="$WORK/a" interactive '\n\n\n'
    expect_exit $status 1
    contains screen.txt $'\nThis is not a Glyphora Scalable Font typeface package disk.\nPlease insert Disk 1 from the typeface package or a single update disk\nwith the Glyphora diamond logo on it.\n\n                    Press <ENTER> to continue.\nPlace Disk #1'
    # No diskette at all (an unmapped A:): the critical error is answered, the status shows.
    interactive '\n\n\n'
    expect_exit $status 1
    contains screen.txt $'\nThis is not a Glyphora Scalable Font typeface package disk.\n'
    ;;
i_overwrite_y|i_overwrite_n)
    # A listed typeface whose font is there: the overwrite question, once, for all files.
    list_delta
    printf 'old font' > inst/DLX0.SKO
    cd inst
    if [ "$case_name" = i_overwrite_y ]; then answer=y; else answer=n; fi
    KARSEL_DRIVE_A="$WORK/pk/merged" interactive "\n\na\ny\nmaybe\n$answer\n\n"
    contains screen.txt $'Working On Disk #1 ...\n\nThe typefaces you selected are already installed on your hard disk.\nIf you continue, the following files will be overwritten: \nC:@WORK@\\INST\\DLX0.SKO\nIf you want to overwrite these typeface files, press Y.  Press N if you\ndon\'t want to overwrite the existing files.\n               Press Y or N. Then press <ENTER>.\n\n               To quit, press the <Ctrl-C> keys.\n\n               Press Y or N. Then press <ENTER>.\n'
    if [ $answer = y ]; then
        expect_exit $status 0
        "$BIN/skfdump" DLX0.SKO > /dev/null || fail "DLX0.SKO not overwritten"
        [ "$(grep -c 'already installed' screen.txt)" = 1 ] || fail "asked more than once"
    else
        expect_exit $status 1
        expect_tail "don't want to overwrite the existing files.
               Press Y or N. Then press <ENTER>.

               To quit, press the <Ctrl-C> keys.

               Press Y or N. Then press <ENTER>.
$STOP" screen.txt "stop"
        [ "$(cat DLX0.SKO)" = "old font" ] || fail "font changed after N"
        cd "$WORK"
        host_unchanged listed
    fi
    ;;
*) fail "no case $case_name" ;;
esac
