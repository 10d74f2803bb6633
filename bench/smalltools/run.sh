#!/usr/bin/env bash
# Whole-program timings of the small tools, each against what no program can beat: starting a
# process (`true`) plus one copy (`cp`) of the bytes the tool reads, or of those it writes
# where they are more (newmuks write mode: its MenuSpec text). Each round runs the tool,
# `true` and the copy side by side; the figures are medians over RUNS rounds (at least 7) and
# the median of the rounds' ratios tool / (true + cp). The tools write each output through to
# the disk once (fsync) before it replaces the old one, which a plain copy does not; the column
# "+sync" also counts a `sync` of the copied files (one fsync each) in the copy's time. With
# strace on the machine it also counts the tool's system calls and fsyncs (`strace -c -f`, one
# run).
# The work folder is made by mktemp (TMPDIR chooses where). Every run resolves its current
# folder through the DOS name layer, which reads the names of each folder on the way whose
# name is not in upper case; so a parent folder with many names (a busy /tmp) costs every run a
# reading of them, and the bench prints how many there are.
#   run.sh BUILD/bin [CASE...]     cases: write check build mpbuild scalinst outlinst (default all)
set -euo pipefail
BIN=$(cd "${1:?usage: run.sh BUILD/bin [CASE...]}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/paired.sh"
runs=$(rounds)
cases=${*:-write check build mpbuild scalinst outlinst}
work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
[ -z "${KEEP:-}" ] || echo "work folder: $work"
cd "$work"
TRUE=$(type -P true)
TRACE=
CP=$(type -P cp)
SYNC=$(type -P sync)

# ---- inputs

# newmuks write: the largest tree of the menu file format (bench/newmuks-write).
make_write() {
    awk -f "$here/../newmuks-write/largest.awk" > big.mudesc
    "$BIN/mkmenu" big.mudesc big.mu
    "$BIN/newmuks" big.mu BIG.SPEC > /dev/null
}
# newmuks check and build: the largest tree the MenuSpec reader takes (bench/newmuks-build).
make_spec() {
    "$BIN/mkmenu" "$here/../newmuks-build/seed.mudesc" seed.mu
    awk -f "$here/../newmuks-build/largest.awk" > largest.txt
}
# scalinst: a package of 30 typefaces of about 220 KB each; the host set takes 4 characters of
# every font, the rest is four long characters outside it.
make_package() {
    awk -v n=30 'BEGIN {
        pad = ""; for (k = 0; k < 55000; k++) pad = pad "5a"
        print "package BIGPKG"
        for (i = 0; i < n; i++) {
            name = sprintf("F%05d", i)
            print "typeface"; print "  tdf " name ".TDF 1"; print "  skf " name ".SKF 1"
            print "  FONTNAME=Face" i; print "  SHORTFACE=" sprintf("%c%c", 65 + i % 26, 65 + int(i / 26)) "face"
            print "  FONTFORM=form"; print "  ITALIC=0"; print "  MSWEIGHT=400"; print "  SERIF=1"
            print "  menulabel=Face " i
            print "  font"; print "    first 60"
            for (ch = 65; ch <= 68; ch++) print "    char " ch " id=10" ch " width=500 outline=0102"
            for (ch = 90; ch <= 93; ch++) print "    char " ch " id=20" ch " width=100 outline=" pad
            print "  endfont"; print "end"
        }
        print "host"; print "  record 3 1 HOST Host Courier"
        print "  charset ascii 65-68 1065"; print "  charset intl 65-68 1065"; print "end"
    }' > big.pkg
    "$BIN/mkpkg" big.pkg pk > /dev/null
}
# outlinst: one typeface of 1000 characters; the character set takes 224 of them.
make_outline() {
    mkdir -p gco karsel
    awk 'BEGIN {
        print "typeface BIGF"; print "name Big Roman"; print "layout Glyphora Roman"
        print "resolution 1000"; print "flags 0x0736"; print "bbox 0 -200 800 900"; print "length 250"
        for (c = 0; c < 1000; c++) {
            printf "char %d %d\n", 1000 + c, 500 + c % 200
            print "  move 0 0"; print "  line 325 700"; print "  line 650 0"; print "  arc 0 350 2000"
            print "  line 0 0"; print "  xext 0 650"; print "  yext 0 700"
        }
    }' > big.gcodesc
    "$BIN/mkgco" big.gcodesc gco/BIG.GCO
    printf 'FONTNAME=Big Roman\r\nFONT=BIG\r\nITALIC=0\r\nMSWEIGHT=400\r\nSERIF=1\r\n' > gco/BIG.TDF
    { printf '$CSDTXT A\r\nLabel: Glyphora ASCII\r\n'
      for ((c = 32; c < 256; c++)); do printf '%d : %d\r\n' "$c" $((1000 + c)); done; } > ssascii.fnx
    "$BIN/mkpkg" "$here/../../demo/typefaces.pkg" hostpkg > /dev/null
    cp hostpkg/host/FONTS.FNX karsel/fonts.fnx
}

# ---- the runs of each case: prep_X makes the state a run starts from (not timed), run_X is
# the run, inputs_X names the files whose bytes the copy copies.

prep_none() { :; }
run_write() { $TRACE "$BIN/newmuks" big.mu BIG.SPEC > /dev/null; }
inputs_write() { echo BIG.SPEC; }
run_check() { $TRACE "$BIN/newmuks" seed.mu largest.txt ? > /dev/null; }
inputs_check() { echo seed.mu largest.txt; }
run_build() { $TRACE "$BIN/newmuks" seed.mu largest.txt new.mu > /dev/null; }
inputs_build() { echo seed.mu largest.txt; }
prep_mpbuild() { rm -rf mp && mkdir mp; }
run_mpbuild() { $TRACE "$BIN/mpbuild" seed.mu mp > /dev/null; }
inputs_mpbuild() { echo seed.mu; }
prep_scalinst() { rm -rf inst && cp -r pk/host inst; }
run_scalinst() { $TRACE "$BIN/scalinst" "-b=$work/pk/merged,ascii,$work/inst" > /dev/null 2>&1; }
inputs_scalinst() { echo pk/merged/*; }
prep_outlinst() { rm -rf inst && cp -r karsel inst && : > inst/OUTLINST.DAT; }
run_outlinst() { printf 'Big\n' | $TRACE "$BIN/outlinst" "$work/gco,ascii,$work/inst" > /dev/null 2>&1 || true; }
inputs_outlinst() { echo gco/BIG.GCO gco/BIG.TDF ssascii.fnx; }

measure() {
    local name=$1 prep=prep_none tool=() t=() c=() ratios=() synced=() i a b d e
    declare -F prep_"$name" > /dev/null && prep=prep_$name
    local bytes
    bytes=$(cat $(inputs_"$name") | wc -c)
    for ((i = 0; i < runs; i++)); do
        "$prep"
        a=$(usec run_"$name")
        b=$(usec "$TRUE")
        rm -rf copy && mkdir copy
        d=$(usec "$CP" $(inputs_"$name") copy/)
        e=$(usec "$SYNC" copy/*)
        tool+=("$a"); t+=("$b"); c+=("$d")
        ratios+=("$(ratio "$a" "$b" "$d")")
        synced+=("$(awk -v a="$a" -v b="$b" -v d="$d" -v e="$e" 'BEGIN { printf "%.3f", a / (b + d + e) }')")
    done
    local mt mb mc mr ms
    mt=$(printf '%s\n' "${tool[@]}" | median)
    mb=$(printf '%s\n' "${t[@]}" | median)
    mc=$(printf '%s\n' "${c[@]}" | median)
    mr=$(printf '%s\n' "${ratios[@]}" | median)
    ms=$(printf '%s\n' "${synced[@]}" | median)
    local calls=- fsyncs=-
    if command -v strace > /dev/null; then
        "$prep"
        TRACE="strace -c -f -o $work/strace.txt" run_"$name"
        calls=$(awk '$NF == "total" { print $4 }' strace.txt)
        fsyncs=$(awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' strace.txt)
    fi
    awk -v n="$name" -v s="$bytes" -v a="$mt" -v b="$mb" -v c="$mc" -v r="$mr" -v y="$ms" -v k="$calls" -v f="$fsyncs" \
        'BEGIN { printf "%-9s %9d %9.2f %7.2f %7.2f %6.2f %6.2f %9s %6s\n", n, s, a / 1000, b / 1000, c / 1000, r, y, k, f }'
}

for c in $cases; do
    case $c in
    write) [ -e big.mu ] || make_write ;;
    check | build | mpbuild) [ -e largest.txt ] || make_spec ;;
    scalinst) [ -e pk ] || make_package ;;
    outlinst) [ -e gco ] || make_outline ;;
    *) echo "unknown case $c" >&2; exit 2 ;;
    esac
done
echo "work folder in $(dirname "$work") ($(ls -A "$(dirname "$work")" | wc -l) names)"
echo "medians of $runs paired rounds; times in ms; ratio = tool / (true + cp of the bytes)"
printf '%-9s %9s %9s %7s %7s %6s %6s %9s %6s\n' case bytes tool true cp ratio +sync syscalls fsyncs
for c in $cases; do measure "$c"; done
