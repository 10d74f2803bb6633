#!/usr/bin/env bash
# Regenerates the seeds of fuzz/corpus/ that our fixture tools can make, from descriptions kept
# in the tree (the demo's and the tests'), with the tools of a normal build:
#   bash fuzz/make-corpus.sh [BUILD_DIR]      (default: build)
# Seeds named here are rewritten; the few hand-made edge cases beside them (damaged
# containers, odd text files) are left as they are. Targets that take control bytes before
# the file get them here too (see each target's opening comment).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$(cd "${1:-$top/build}" && pwd)/bin"
out="$top/fuzz/corpus"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
unset KARSEL_FAULT KARSEL_FAULT_TRACE KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C

# seed TARGET NAME FILE [CONTROL]: FILE becomes fuzz/corpus/TARGET/NAME, after the control
# byte CONTROL (octal, as printf writes it) when one is given.
seed() {
    mkdir -p "$out/$1"
    if [ $# -ge 4 ]; then { printf "\\$4"; cat "$3"; } > "$out/$1/$2"; else cp "$3" "$out/$1/$2"; fi
}

# Menu files, their MenuSpec text and the compiled menu file.
"$bin/mkmenu" "$top/demo/karsel.mudesc" demo.mu
"$bin/mkmenu" "$top/tests/newmuks-build/seed.mudesc" seed.mu
printf 'tree 700\nmenu\npick "x" desc "y"\n' | "$bin/mkmenu" - small.mu
for m in demo seed small; do
    seed seed_menu "$m.mu" "$m.mu"
    seed menubuild "$m.mu" "$m.mu"
    seed common-rscfile "$m.mu" "$m.mu"
    "$bin/newmuks" "$m.mu" "$m.txt" > /dev/null
    seed menuspec "$m.txt" "$(ls | grep -i "^$m.txt$")"
done
"$bin/mpbuild" demo.mu . > /dev/null
seed common-rscfile demo.mp DEMO.MP

# Record files and compressed worksheets: the settings byte (bit 0 drop-empty, bits 1-2 the
# formula value setting, bit 3 the password) before a record file; the password length
# (0 none, 7 "SECRET7") before a worksheet.
"$bin/mkrecords" --generate 80 --seed 1 gen.rec
"$bin/mkrecords" - budget.rec < "$top/demo/wrpcodec/budget.txt" 2> /dev/null ||
    "$bin/mkrecords" "$top/demo/wrpcodec/budget.txt" budget.rec
printf 'SECRET7\n' > pw.txt
for r in gen budget; do
    seed records "made-$r" "$r.rec" 000
    seed records "made-$r-pw" "$r.rec" 013
    "$bin/wrpsave" "$r.rec" "$r.wrp"
    "$bin/wrpsave" -e -f short --password-file pw.txt "$r.rec" "$r-pw.wrp"
    seed wrpdump "made-$r" "$r.wrp" 000
    seed wrpdump "made-$r-pw" "$r-pw.wrp" 007
done

# A scalable source font: the control byte (bits 0-1 subset options, the rest the set's
# first code) before the font.
"$bin/mkskf" "$top/tests/skf/data/sample.skfdesc" sample.skf
seed skf_font made-sample sample.skf 203
seed skf_font made-sample-drop sample.skf 200

# Typeface packages and host directories: tfp.cfg, description files, list files, character
# sets and catalogues.
for p in tests/scalinst/data/two-disk; do
    n=$(basename "$p")
    "$bin/mkpkg" "$top/$p.pkg" "$n" > /dev/null
    seed tfp_config "$n-merged.cfg" "$n/merged/tfp.cfg"
    seed tfp_config "$n-disk2.cfg" "$n/disk2/tfp.cfg"
    for f in "$n"/merged/*.TDF; do seed typeface_desc "$n-$(basename "$f")" "$f"; done
    seed installer_list "$n-scalinst.dat" "$n/host/SCALINST.DAT"
    seed charset_file "$n-ascii.cst" "$n/host/SKFASCII.FNX"
    seed charset_file "$n-intl.cst" "$n/host/SKFROMA8.FNX"
    # The rule byte (0 scalable, 1 outline), a record of the catalogue itself, the catalogue.
    for rule in 0 1; do
        { printf "\\00$rule"; dd if="$n/host/FONTS.FNX" bs=1 skip=162 count=32 2> /dev/null; cat "$n/host/FONTS.FNX"; } \
            > "$out/fnx_catalogue/$n-rule$rule.bin"
    done
done

# Compressed outline fonts.
for g in delta epsilon; do
    "$bin/mkgco" "$top/demo/outline/$g.gcodesc" "$g.gco"
    seed gco "made-$g.gco" "$g.gco"
done
echo "seeds written under $out"
