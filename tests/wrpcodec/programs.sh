#!/usr/bin/env bash
# wrpsave, wrpdump and mkrecords on real files: the worked example byte for byte, round trips
# for every option with and without a password, malformed record files and damaged worksheets.
# Usage: programs.sh BIN_DIR SOURCE_DIR
set -u
BIN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
hexof() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# --- the worked example: four cells, no password, all options off
cat > example.txt <<'X'
integer A1 5
integer B1 5
label C1 'Hello world
number A2 1
X
"$BIN/mkrecords" example.txt example.rec || fail "mkrecords example"
"$BIN/wrpsave" example.rec example.wrp  # made as EXAMPLE.WRP, as DOS names a new file || fail "wrpsave example"
# Header (check word at 24-25 left out), the 19-byte record stream at 46, "SFTSP" at 65, the
# dictionary at 74 (count 0 and "!"), APPTR, the pointer table, the end text and trailer.
want_head=5a32304e4e4e4e4e4e4e4e59210d0a5a00000000210d0a5a
want_tail=4a000000210d0a5a0a5a5a000000210d0a5a0a5a
want_tail+=3100002e64083e65c7393d941729440030f800
want_tail+=5346545350210d0a5a000021210d0a5a4150505452210d0a5a0000a0000000
want_tail+=$(printf 'ef%.0s' $(seq 60))210d0a5a
want_tail+=2a2a2a2a2a20456e64206f662057525021202a2a2a2a2a210d0a
got=$(hexof EXAMPLE.WRP)
[ "${got:0:48}" = "$want_head" ] || fail "worked example header: ${got:0:48}"
[ "${got:52}" = "$want_tail" ] || fail "worked example after the check word: ${got:52}"

# --- round trips: every option, with and without a password
"$BIN/mkrecords" --generate 4000 --seed 3 sheet.rec || fail "generate"
printf 'Secret7\r\n' > pw.txt
for opts in "" "-e" "-f short" "-f none" "-e -f none"; do
    for pw in no yes; do
        args=($opts)
        [ $pw = yes ] && args+=(--password-file pw.txt)
        name="round${opts// /}$pw"
        out="${name^^}.WRP"
        "$BIN/wrpsave" "${args[@]}" sheet.rec "$name.wrp" || { fail "wrpsave $opts $pw"; continue; }
        dargs=()
        [ $pw = yes ] && dargs=(--password-file pw.txt)
        "$BIN/wrpdump" "${dargs[@]}" -o "$name.rec" "$out" || { fail "wrpdump $opts $pw"; continue; }
        if [ -z "$opts" ]; then
            cmp -s sheet.rec "$name.rec" || fail "round trip $pw password differs"
        fi
        head=$(head -c 12 "$out")
        case "$pw$opts" in
            no) [ "$head" = "Z20NNNNNNNNY" ] || fail "options $head" ;;
            yes) [ "$head" = "Z20NNNYNNNNY" ] || fail "options $head" ;;
            "no-f short") [ "$head" = "Z20NNNNYNNNY" ] || fail "options $head" ;;
            "no-e -f none") [ "$head" = "Z20YYNNNNNNY" ] || fail "options $head" ;;
        esac
    done
    # The same records with and without the password.
    cmp -s "round${opts// /}no.rec" "round${opts// /}yes.rec" || fail "password changes the records ($opts)"
done
# Drop-empty leaves out exactly the blank cells (the generator makes no space-only labels).
"$BIN/wrpdump" ROUND-ENO.WRP | grep -q ' blank ' && fail "drop-empty kept a blank"
"$BIN/wrpdump" ROUNDNO.WRP | grep -q ' blank ' || fail "no blank in the listing"
[ "$(head -c 12 ROUNDYES.WRP)" != "$(head -c 12 ROUNDNO.WRP)" ] || fail "password byte"
cmp -s ROUNDYES.WRP ROUNDNO.WRP && fail "enciphered file equals the plain one"
"$BIN/wrpdump" ROUNDYES.WRP > /dev/null 2> err.txt && fail "enciphered file read without a password"
grep -q "password" err.txt || fail "no password message: $(cat err.txt)"

# The listing names cells by address.
"$BIN/wrpdump" EXAMPLE.WRP > list.txt || fail "listing"
grep -q '^C1 *label *"'"'"'Hello world"' list.txt || fail "listing: $(cat list.txt)"
grep -q '^A2 *number *1 ' list.txt || fail "listing number"

# --- malformed record files: a message with the byte offset, status 2, output untouched
printf '\x0d\x00\x07\x00\xff\x00\x00\x00\x00\x05\x00\x0d\x00' > truncated.rec   # 2nd head cut
printf '\x0d\x00\x07\x00\xff\x00\x00\x00\x00\x05\x00\x0e\x00\x0d\x00\xff' > past.rec  # length past end
for f in truncated past; do
    "$BIN/wrpsave" $f.rec $f.wrp 2> err.txt
    rc=$?
    [ $rc -eq 2 ] || fail "$f: status $rc"
    grep -q "byte offset 11" err.txt || fail "$f: message $(cat err.txt)"
    ls | grep -qi "^$f.wrp" && fail "$f: output made"
done
echo keep > old.wrp
"$BIN/wrpsave" past.rec old.wrp 2> /dev/null
[ "$(cat old.wrp)" = keep ] || fail "existing output changed"
# A record file is read in blocks, named, from standard input or from a pipe given by name: all
# make the same worksheet, and a fault far past the first block is found at its offset every
# way, with no output made.
"$BIN/mkrecords" --generate 30000 --seed 4 long.rec || fail "generate long"
{ cat long.rec; printf '\x0d\x00\x07'; } > longcut.rec
longsize=$(stat -c %s long.rec)
for pw in "" "--password-file pw.txt"; do
    "$BIN/wrpsave" $pw long.rec NAMED.WRP && "$BIN/wrpsave" $pw - PIPED.WRP < long.rec &&
        "$BIN/wrpsave" $pw <(cat long.rec) BYNAME.WRP || fail "wrpsave long $pw"
    cmp -s NAMED.WRP PIPED.WRP || fail "standard input makes another worksheet ($pw)"
    cmp -s NAMED.WRP BYNAME.WRP || fail "a pipe by name makes another worksheet ($pw)"
done
for from in named piped byname; do
    case $from in
    named) "$BIN/wrpsave" longcut.rec CUT.WRP 2> err.txt ;;
    piped) "$BIN/wrpsave" - CUT.WRP < longcut.rec 2> err.txt ;;
    byname) "$BIN/wrpsave" <(cat longcut.rec) CUT.WRP 2> err.txt ;;
    esac
    rc=$?
    [ $rc -eq 2 ] || fail "cut long file ($from): status $rc"
    grep -q "byte offset $longsize: truncated record head" err.txt || fail "cut long file ($from): $(cat err.txt)"
    [ -e CUT.WRP ] && fail "cut long file ($from): output made"
done
# A read that ends early, at the first block or after records of the first were saved: status 2,
# the read fault named, the old output whole, no staged file. So is a fault found after records
# were saved.
for n in 1 2; do
    echo keep > OLD.WRP
    KARSEL_FAULT="read:$n=0@long.rec" "$BIN/wrpsave" long.rec OLD.WRP 2> err.txt
    rc=$?
    [ $rc -eq 2 ] || fail "read $n cut short: status $rc"
    grep -qx "wrpsave: long.rec: read fault" err.txt || fail "read $n cut short: $(cat err.txt)"
    [ "$(cat OLD.WRP)" = keep ] || fail "read $n cut short: the old output changed"
    ls | grep -q 'karsel-staged' && fail "read $n cut short: a staged file was left"
done
"$BIN/wrpsave" longcut.rec OLD.WRP 2> /dev/null
[ "$(cat OLD.WRP)" = keep ] || fail "a late fault: the old output changed"
ls | grep -q 'karsel-staged' && fail "a late fault: a staged file was left"
# A fault of INPUT comes before one of OUTPUT or the engine, as when the input was checked first.
"$BIN/wrpsave" longcut.rec no/such/folder.wrp 2> err.txt
[ $? -eq 2 ] && grep -q "longcut.rec: byte offset $longsize" err.txt || fail "input fault and no folder: $(cat err.txt)"
KARSEL_FAULT='write:1+=10' "$BIN/wrpsave" longcut.rec FULL2.WRP 2> err.txt
[ $? -eq 2 ] && grep -q "longcut.rec: byte offset $longsize" err.txt || fail "input fault and disk full: $(cat err.txt)"
printf '0123456789ABCDEF\n' > longpw.txt
"$BIN/wrpsave" --password-file longpw.txt example.rec pw.wrp 2> /dev/null
[ $? -eq 2 ] || fail "long password not refused"

# --- wide sheets as a new user makes them: rows longer than the cell history's ring
for columns in 225 238 256; do
    "$BIN/mkrecords" --generate $((columns * 400)) --columns $columns wide.rec || fail "generate $columns"
    "$BIN/wrpsave" wide.rec WIDE.WRP && "$BIN/wrpdump" -o WIDE.REC WIDE.WRP || fail "wide $columns"
    cmp -s wide.rec WIDE.REC || fail "a sheet $columns columns wide does not read back"
done

# --- the password file (outputs named in upper case, as wrpsave makes a new file): its first line ends at LF or CR LF; a lone CR or a Ctrl-Z is refused
printf 'secret\n' > lf.txt
printf 'secret\r\nsecond line\n' > crlf.txt
printf 'secret' > bare.txt
"$BIN/wrpsave" --password-file lf.txt example.rec LF.WRP || fail "LF password"
for f in crlf bare; do
    "$BIN/wrpsave" --password-file $f.txt example.rec ${f^^}.WRP || fail "$f password"
    cmp -s LF.WRP ${f^^}.WRP || fail "$f password differs from the LF one"
done
"$BIN/wrpdump" --password-file crlf.txt LF.WRP > /dev/null || fail "CR LF password does not read"
for pw in 'sec\rret\n' 'secret\r' 'secret\x1a\r\n'; do
    printf "$pw" > odd.txt
    "$BIN/wrpsave" --password-file odd.txt example.rec ODD.WRP 2> err.txt
    rc=$?
    [ $rc -eq 2 ] || fail "password $pw: status $rc"
    grep -q "Ctrl-Z" err.txt || fail "password $pw: message $(cat err.txt)"
    [ -e ODD.WRP ] && fail "password $pw: output made"
done
# An empty first line: a warning, and the worksheet is saved without a password.
"$BIN/wrpsave" example.rec PLAIN.WRP
printf '\r\nsecret\r\n' > empty.txt
"$BIN/wrpsave" --password-file empty.txt example.rec EMPTY.WRP 2> err.txt || fail "empty password: status"
grep -q "not enciphered" err.txt || fail "empty password: no warning: $(cat err.txt)"
cmp -s PLAIN.WRP EMPTY.WRP || fail "empty password: not the file without a password"
# Fifteen characters: the engine refuses them, status 1, nothing written.
printf 'ABCDEFGHIJKLMNO\n' > pw15.txt
"$BIN/wrpsave" --password-file pw15.txt example.rec NEW15.WRP 2> err.txt
[ $? -eq 1 ] || fail "15-character password: status"
grep -q "too long" err.txt || fail "15-character password: message $(cat err.txt)"
[ -e NEW15.WRP ] && fail "15-character password: output made"

# --- a failed read is a failure, never an empty password or an empty worksheet: the rewind
# after sizing the file fails
"$BIN/mkrecords" "$SRC/demo/wrpcodec/budget.txt" budget.rec || fail "mkrecords budget"
echo secret > pw.txt
for target in pw.txt budget.rec; do
    KARSEL_FAULT="seek:2@$target" "$BIN/wrpsave" --password-file pw.txt budget.rec FAULT.WRP 2> err.txt
    rc=$?
    [ $rc -ne 0 ] || fail "failed rewind of $target: status 0"
    grep -q "$target: seek error" err.txt || fail "failed rewind of $target: message $(cat err.txt)"
    [ -e FAULT.WRP ] && fail "failed rewind of $target: output made"
    rm -f FAULT.WRP
done

# --- an engine failure: the disk fills up; status 1
KARSEL_FAULT='write:1+=10' "$BIN/wrpsave" sheet.rec full.wrp 2> err.txt
rc=$?
[ $rc -eq 1 ] || fail "disk full: status $rc"
grep -q "full.wrp" err.txt || fail "disk full message: $(cat err.txt)"

# --- the disk fills up in the middle of a sheet of many blocks: the failure names the record
# whose coding filled the 256 KB that could not be written (the second here), the old output
# stays, and damage after that point is still found first
"$BIN/mkrecords" --generate 300000 --seed 3 mid.rec || fail "generate mid"
echo "old output" > MID.WRP
KARSEL_FAULT='write:2@MID.WRP' "$BIN/wrpsave" mid.rec MID.WRP 2> err.txt
rc=$?
[ $rc -eq 1 ] || fail "disk full in the middle: status $rc"
grep -qx "wrpsave: MID.WRP: writing record 86176 (byte offset 1644990) failed; nothing was saved" err.txt ||
    fail "disk full in the middle: message $(cat err.txt)"
[ "$(cat MID.WRP)" = "old output" ] || fail "disk full in the middle: the old output changed"
ls | grep -q 'karsel-staged' && fail "disk full in the middle: a staged file was left"
head -c 5000000 mid.rec > cut.rec
KARSEL_FAULT='write:1+@MID.WRP' "$BIN/wrpsave" cut.rec MID.WRP 2> err.txt
rc=$?
[ $rc -eq 2 ] || fail "disk full, then a cut record file: status $rc ($(cat err.txt))"
grep -q "cut.rec: byte offset" err.txt || fail "disk full, then a cut record file: message $(cat err.txt)"

# --- a generated worksheet above what a worksheet holds is refused, not made smaller
"$BIN/mkrecords" --generate 2097153 big.rec 2> err.txt
rc=$?
[ $rc -eq 1 ] || fail "too many cells: status $rc"
grep -qx "mkrecords: 2097153 cells: a worksheet holds at most 2097152 cells" err.txt || fail "too many cells: $(cat err.txt)"
[ ! -e big.rec ] && [ ! -e BIG.REC ] || fail "too many cells: a file was written"
"$BIN/mkrecords" --generate 8193 --columns 1 big.rec 2> err.txt
[ $? -eq 1 ] || fail "too many cells for one column: status"
grep -qx "mkrecords: 8193 cells: a worksheet of 1 column holds at most 8192 cells" err.txt || fail "one column: $(cat err.txt)"
"$BIN/mkrecords" --generate 8192 --columns 1 full.rec || fail "a full column refused"

# --- damaged worksheets: a clear message, status 1, no crash
head -c 100 EXAMPLE.WRP > cut.wrp
printf 'garbage' > junk.wrp
cp ROUNDNO.WRP flipped.wrp
printf '\xff\xff\xff\xff' | dd of=flipped.wrp bs=1 seek=300 conv=notrunc 2> /dev/null
for f in cut junk flipped; do
    "$BIN/wrpdump" $f.wrp > /dev/null 2> err.txt
    rc=$?
    [ $rc -eq 1 ] || fail "damaged $f: status $rc"
    grep -q "wrpdump: $f.wrp: " err.txt || fail "damaged $f: message $(cat err.txt)"
done

# --- wrpdump -o writes as it reads: damage found after records were written leaves the old
# output whole and no staged file; a good read commits; standard input reads too. An output that
# cannot be made is reported only for a worksheet that reads, as before.
printf 'old output' > old.rec
for f in cut junk flipped; do
    "$BIN/wrpdump" -o old.rec $f.wrp 2> err.txt && fail "-o damaged $f: status 0"
    grep -q "wrpdump: $f.wrp: " err.txt || fail "-o damaged $f: message $(cat err.txt)"
    [ "$(cat old.rec)" = "old output" ] || fail "-o damaged $f: the old output changed"
done
"$BIN/wrpdump" -o no/such/folder.rec flipped.wrp 2> err.txt
grep -q "wrpdump: flipped.wrp: damaged" err.txt || fail "-o damaged, output unmakeable: $(cat err.txt)"
"$BIN/wrpdump" -o no/such/folder.rec ROUNDNO.WRP 2> err.txt
grep -qx "wrpdump: no/such/folder.rec: cannot be written" err.txt || fail "-o unmakeable: $(cat err.txt)"
"$BIN/wrpdump" -o old.rec ROUNDNO.WRP && cmp -s sheet.rec old.rec || fail "-o over an old output"
"$BIN/wrpdump" -o stdin.rec - < ROUNDNO.WRP && cmp -s sheet.rec stdin.rec || fail "-o from standard input"
ls | grep -q 'karsel-staged' && fail "a staged file was left: $(ls | grep karsel-staged)"

# --- Ctrl-C in the middle of wrpdump -o: it stops (status 130), the old output is whole and no
# staged file is left. The signal goes once the staged file is there.
"$BIN/mkrecords" --generate 300000 --seed 8 stop.rec && "$BIN/wrpsave" stop.rec STOP.WRP || fail "stop: fixture"
printf 'old output' > stopped.rec
"$BIN/wrpdump" -o stopped.rec STOP.WRP 2> err.txt &
pid=$!
shopt -s nullglob
for ((i = 0; i < 1000000; i++)); do
    staged=(*karsel-staged*)
    ((${#staged[@]})) && break
done
shopt -u nullglob
kill -INT $pid 2> /dev/null
wait $pid
rc=$?
[ $rc -eq 130 ] || fail "Ctrl-C: status $rc ($(cat err.txt))"
grep -qx "wrpdump: stopped; nothing was written" err.txt || fail "Ctrl-C: message $(cat err.txt)"
[ "$(cat stopped.rec)" = "old output" ] || fail "Ctrl-C: the old output changed"
ls | grep -q 'karsel-staged' && fail "Ctrl-C: a staged file was left: $(ls | grep karsel-staged)"

for prog in wrpdump mkrecords wrpsave; do
    "$BIN/$prog" --help > /dev/null 2>&1 || fail "$prog --help"
done

[ $failures -eq 0 ] && echo "all program checks passed"
exit $((failures != 0))
