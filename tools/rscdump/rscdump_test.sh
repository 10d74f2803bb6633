#!/usr/bin/env bash
# rscdump on small files made here byte by byte: the listing, one resource's bytes, entries
# outside the file, and the refusal of files that are no resource files.
set -u
rscdump=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
entry() { le16 "$1"; le16 "$2"; le32 "$3"; le32 "$4"; }
# check NAME EXPECTED-STATUS EXPECTED-STDOUT ARGS...
check() {
    local name=$1 status=$2 want=$3
    shift 3
    local got st=0
    got=$("$rscdump" "$@" 2> err.txt) || st=$?
    if [ "$st" != "$status" ] || [ "$got" != "$want" ]; then
        echo "FAIL $name: status $st (want $status)"
        echo "got:"; echo "$got"; echo "want:"; echo "$want"; cat err.txt
        fail=1
    fi
}

# empty.mu: the header alone
{ le32 8; le16 0; le16 0xDA01; } > empty.mu
check empty 0 "directory offset 8, entry count 0, kind 0xDA01" empty.mu

# two.mu: "hello" (1, 9), a value "abc" (16001, 10), and an entry pointing past the end
{ le32 18; le16 3; le16 0xDA01; printf 'hello'; le16 3; printf 'abc'
  entry 1 9 8 5; entry 16001 10 13 5; entry 2 9 10 400; } > two.mu
check list 0 "directory offset 18, entry count 3, kind 0xDA01
entry 0: id 1 type 9 offset 8 length 5
entry 1: id 16001 type 10 offset 13 length 5 value length 3
entry 2: id 2 type 9 offset 10 length 400 OUTSIDE THE FILE" two.mu
check extract 0 "hello" two.mu 1 9
"$rscdump" two.mu 16001 10 | od -An -tx1 | tr -d ' \n' > value.hex
[ "$(cat value.hex)" = "0300616263" ] || { echo "FAIL value bytes: $(cat value.hex)"; fail=1; }
"$rscdump" two.mu 2 9 > outside.bin 2> err.txt
[ "$(wc -c < outside.bin)" = "44" ] && grep -q "outside the file" err.txt || { echo "FAIL outside"; fail=1; }
check missing 1 "" two.mu 7 7

# kinds: 0xFE01 passes the menu check, 0x1234 only with --any-kind
{ le32 8; le16 0; le16 0xFE01; } > fe.mu
check kind-fe 0 "directory offset 8, entry count 0, kind 0xFE01" fe.mu
{ le32 8; le16 0; le16 0x1234; } > other.bin
check kind-other 1 "" other.bin
check any-kind 0 "directory offset 8, entry count 0, kind 0x1234" --any-kind other.bin

# refusals: short header, directory past the end, random bytes
printf 'short' > short.bin
check short 1 "" short.bin
grep -q "not a resource file" err.txt || { echo "FAIL short message"; fail=1; }
{ le32 8; le16 2; le16 0xDA01; entry 1 9 8 0; } > cut.mu
check cut-directory 1 "" cut.mu
# random bytes (a fixed pseudo-random sequence, so the run is repeatable)
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 3000; i++) printf "%c", int(rand() * 256) }' > random.bin
check random 1 "" random.bin
grep -q "not a resource file" err.txt || { echo "FAIL random message"; fail=1; }
# a seed menu file made by mkmenu: the header record (id 0, type 9) is 296 bytes, and the
# resource bytes that rscdump writes are exactly that long
mkmenu=$(dirname "$rscdump")/mkmenu
src=${KARSEL_SOURCE_DIR:-$(dirname "$0")/../..}
if [ -x "$mkmenu" ] && "$mkmenu" "$src/demo/karsel.mudesc" karsel.mu 2> /dev/null; then
    "$rscdump" karsel.mu > seed.txt || { echo "FAIL seed listing"; fail=1; }
    grep -q "^directory offset [0-9]*, entry count [0-9]*, kind 0xDA01$" seed.txt || { echo "FAIL seed header"; fail=1; }
    grep -q "^entry [0-9]*: id 0 type 9 offset [0-9]* length 296$" seed.txt || { echo "FAIL seed entry"; fail=1; }
    grep -q "id 16001 type 10 .* value length" seed.txt || { echo "FAIL seed defaults"; fail=1; }
    ! grep -q OUTSIDE seed.txt || { echo "FAIL seed outside"; fail=1; }
    [ "$("$rscdump" karsel.mu 0 9 | wc -c)" = 296 ] || { echo "FAIL seed header bytes"; fail=1; }
fi
check no-file 1 "" nosuch.mu
check usage 2 "" two.mu 1
"$rscdump" --help | grep -q "usage: rscdump" || { echo "FAIL help"; fail=1; }
exit $fail
