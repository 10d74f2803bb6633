#!/usr/bin/env bash
# Hostile names from every outside source: ./names.sh tfp|lists|typed|jobfile|long
# Each run happens with drive C: mapped to a sandbox; afterwards every file that is new or
# changed anywhere in the sandbox must lie in the folder the program was told to write into.
#   tfp:     tfp.cfg names a description file or source font by a path instead of a name;
#   lists:   a listed typeface's stem in SCALINST.DAT or OUTLINST.DAT is a path;
#   typed:   the stem typed at scalinst's question and the menu name typed at outlinst's
#            (which gives the stem) are paths;
#   jobfile: a job file's outfile is a path;
#   long:    command-line paths far longer than the fields that hold them: the program works
#            in exactly that folder or says why not, and never writes anywhere else.
set -euo pipefail
case_name=$1
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
sandbox
mkdir c
C="$WORK/c"
# in_c CMD...: runs a program with drive C: mapped to the sandbox.
in_c() { KARSEL_DRIVE_C="$C" "$@"; }
# The names every source is tried with: parent steps, drive letters, both slashes, roots.
HOSTILE=('..\EV.X' '..\..\EV.X' '../EV.X' 'C:EV.X' 'C:\EV.X' '\EV.X' '/EV.X' 'A:EV.X' 'D:EV.X' 'SUB\EV.X' 'SUB/EV.X' '.' '..')

# mark, then confined DIR WHAT: between the two, nothing was made or changed in the sandbox
# outside DIR (a path below $C) but the run's own screen and log files.
contents() {
    (cd "$C" && find . -type f ! -name screen.txt ! -name err.txt ! -iname error.log -exec md5sum {} + | LC_ALL=C sort)
}
mark() { contents > "$WORK/before"; }
confined() {
    local stray
    stray=$(contents | LC_ALL=C comm -13 "$WORK/before" - | awk '{ print $2 }' | grep -v "^\./$1/" | head -5 || true)
    [ -z "$stray" ] || fail "written outside $1 ($2): $stray"
}
# plant NAME: a file of that name wherever the hostile names could lead, so that an open of the
# source does not fail for want of a file and a copy would really happen.
plant() {
    local d
    for d in "$C" "$C/pkg" "$C/pkg/SUB" "$C/inst" "$C/inst/SUB" "$WORK"; do
        mkdir -p "$d"
        cp "$2" "$d/$1"
    done
}

case $case_name in
tfp)
    "$BIN/mkpkg" "$KARSEL_SOURCE_DIR/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    for key in TDF SKF; do
        for name in "${HOSTILE[@]}"; do
            rm -rf "$C"/*
            cp -r pk/merged "$C/pkg"
            cp -r pk/host "$C/inst"
            base=$(basename "${name//\\//}")
            [ "$key" = TDF ] && from=DELTA.TDF || from=DELTA.SKF
            case $base in . | ..) ;; *) plant "$base" "pk/merged/$from" ;; esac
            # Keep the names of the tfp.cfg line's format: the hostile name, then the disk.
            sed -i "s|^$key=$from,1|$key=${name//\\/\\\\},1|" "$C/pkg/tfp.cfg"
            grep -qF "$key=$name,1" "$C/pkg/tfp.cfg" || fail "tfp.cfg not rewritten for $name"
            mark
            set +e
            (cd "$C" && in_c "$BIN/scalinst" '-b=C:\pkg,ascii,C:\inst' > screen.txt 2>&1)
            set -e
            confined inst "$key=$name"
            ! grep -q '^Typeface installation completed\.$' screen.txt 2> /dev/null || [ -z "$(ls "$C/inst" | grep -i "$base")" ] ||
                fail "a typeface named $name was installed"
        done
    done
    ;;
lists)
    # scalinst: Delta is listed with a hostile stem; outlinst: Epsilon is.
    "$BIN/mkpkg" "$KARSEL_SOURCE_DIR/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    font() {
        printf 'typeface %s\nname %s\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n' "$1" "$2"
    }
    mkdir gco
    font EPSI Epsilon > gco/b.txt
    (cd gco && "$BIN/mkgco" b.txt EPSILON.GCO && rm b.txt)
    printf 'FONTNAME=Epsilon\r\nFONT=EPS\r\nITALIC=1\r\nMSWEIGHT=400\r\nSERIF=0\r\n' > gco/EPSILON.TDF
    for stem in "${HOSTILE[@]%.X}" 'EV/X' 'EV\X' ''; do
        rm -rf "$C"/*
        cp -r pk/merged "$C/pkg"
        cp -r pk/host "$C/inst"
        printf 'OLD.SKF|R|M|N|Old|Old Face|700|OLD0\r\nDELTA.SKF|R|M|N|Delta|Ve|710|%s\r\n ' "$stem" > "$C/inst/SCALINST.DAT"
        mark
        (cd "$C" && in_c "$BIN/scalinst" '-b=C:\pkg,ascii,C:\inst' > screen.txt 2>&1) || true
        confined inst "SCALINST.DAT stem $stem"

        rm -rf "$C"/*
        cp -r gco "$C/gco"
        mkdir "$C/k" "$C/run"
        cp pk/host/FONTS.FNX "$C/k/"
        printf 'EPSILON.GCO|I|M|S|EPSILON|Eps Menu|720|%s\r\n\x1a' "$stem" > "$C/k/OUTLINST.DAT"
        printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n' > "$C/run/ssascii.fnx"
        mark
        (cd "$C/run" && in_c "$BIN/outlinst" 'C:\gco,ascii,C:\k' < /dev/null > screen.txt 2> err.txt) || true
        confined k "OUTLINST.DAT stem $stem"
    done
    ;;
typed)
    "$BIN/mkpkg" "$KARSEL_SOURCE_DIR/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    rm -rf "$C"/*
    cp -r pk/merged "$C/pkg"
    cp -r pk/host "$C/inst"
    # Every stem VER0 to VERZ is used, so the stem is asked for; the hostile ones come first.
    for s in 0 1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z; do
        printf 'X%s.SKF|R|M|N|X|X|700|VER%s\r\n' $s $s
    done > "$C/inst/SCALINST.DAT"
    answers=$'\n\na\nn\ny\nn\n'
    for name in "${HOSTILE[@]%.X}"; do answers+="$name"$'\n'; done
    answers+=$'dlt\n\n'
    mark
    (cd "$C/inst" && KARSEL_DRIVE_A="$C/pkg" in_c "$BIN/scalinst" <<< "$answers" > screen.txt 2>&1) || true
    confined inst "typed stems"
    [ -e "$C/inst/DLT.SKO" ] || fail "the plain stem typed last was not used: $(ls "$C/inst")"
    # outlinst: the menu name typed for a new typeface gives its stem.
    font() { printf 'typeface %s\nname %s\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n' "$1" "$2"; }
    mkdir -p gco
    font DELT "Delta Roman" > gco/a.txt
    (cd gco && "$BIN/mkgco" a.txt DELTA.GCO && rm a.txt)
    printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > gco/DELTA.TDF
    for name in "${HOSTILE[@]%.X}" '../../../../tmp/x' 'C:\\\\x'; do
        rm -rf "$C"/*
        cp -r gco "$C/gco"
        mkdir "$C/k" "$C/run"
        cp pk/host/FONTS.FNX "$C/k/"
        printf '\x1a' > "$C/k/OUTLINST.DAT"
        printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n' > "$C/run/ssascii.fnx"
        mark
        (cd "$C/run" && in_c "$BIN/outlinst" 'C:\gco,ascii,C:\k' <<< "$name"$'\n' > screen.txt 2> err.txt) || true
        confined k "typed menu name $name"
    done
    ;;
jobfile)
    font() { printf 'typeface %s\nname %s\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n' "$1" "$2"; }
    mkdir -p gco
    font DELT "Delta Roman" > gco/a.txt
    (cd gco && "$BIN/mkgco" a.txt DELTA.GCO && rm a.txt)
    for name in "${HOSTILE[@]}"; do
        rm -rf "$C"/*
        mkdir "$C/out" "$C/run"
        cp gco/DELTA.GCO "$C/run/"
        printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n' > "$C/run/ssascii.fnx"
        printf '$SO\r\n[job1]\r\nfont = DELTA.GCO\r\noutfile = %s\r\ncsd = ssascii.fnx\r\n' "$name" > "$C/run/JOB"
        mark
        (cd "$C/run" && in_c "$BIN/runjob" JOB 'C:\out' > screen.txt 2> err.txt) || true
        confined out "outfile $name"
    done
    ;;
long)
    # A folder path of about 300 characters, its last folder existing; and the same path with
    # its last 40 characters dropped, which also exists, so that a path cut short would land
    # in a real folder.
    deep=$(printf 'd%.0s' $(seq 36))
    rel="$deep/$deep/$deep/$deep/$deep/$deep/$deep/$deep/inst"
    mkdir -p "$C/$rel"
    cut="${rel:0:$((${#rel} - 40))}"
    cut="${cut%/*}"
    [ -d "$C/$cut" ] || fail "no cut folder"
    dos="C:\\${rel//\//\\}"
    # mpbuild: the target path.
    "$BIN/mkmenu" "$KARSEL_SOURCE_DIR/demo/karsel.mudesc" "$C/karsel.mu"
    mark
    (cd "$C" && in_c "$BIN/mpbuild" karsel.mu "$dos" > screen.txt) || true
    confined "$rel" "mpbuild target"
    grep -q 'Command line too long' "$C/screen.txt" || fail "mpbuild: $(cat "$C/screen.txt")"
    # A path that fits the command line but not the 64-character field that holds it, whose
    # first 64 characters name a folder that exists.
    d64="${rel:0:61}"
    mkdir -p "$C/$d64"
    mark
    (cd "$C" && in_c "$BIN/mpbuild" karsel.mu "C:\\${d64//\//\\}\\SUB" > screen.txt) || true
    confined "$d64/SUB" "mpbuild target beyond its field"
    grep -q 'Error: .MP not made' "$C/screen.txt" || fail "mpbuild long target: $(cat "$C/screen.txt")"
    mark
    (cd "$C" && in_c "$BIN/mpbuild" "C:\\${d64//\//\\}\\karsel.mu" > screen.txt) || true
    confined "$d64/SUB" "mpbuild source beyond its field"
    grep -q 'Error: .MP not made' "$C/screen.txt" || fail "mpbuild long source: $(cat "$C/screen.txt")"
    # newmuks: names whose cut would end inside the last component.
    d58="${rel:0:58}"
    for args in "C:\\${d58//\//\\}\\SEED.MU" "karsel.mu C:\\${d58//\//\\}\\SPEC.TXT" \
                "karsel.mu spec.txt C:\\${d58//\//\\}\\NEW.MU"; do
        mark
        # shellcheck disable=SC2086
        (cd "$C" && in_c "$BIN/newmuks" $args > screen.txt) || true
        confined "$d58/SUB" "newmuks $args"
        grep -q 'Cannot' "$C/screen.txt" || fail "newmuks $args: $(head -c 300 "$C/screen.txt")"
    done
    # newmuks: the spec text and the new menu file.
    "$BIN/newmuks" "$C/karsel.mu" "$C/spec.txt" > /dev/null
    mark
    (cd "$C" && in_c "$BIN/newmuks" karsel.mu "$dos\\SPEC.TXT" > screen.txt) || true
    confined "$rel" "newmuks spec name"
    mark
    (cd "$C" && in_c "$BIN/newmuks" karsel.mu spec.txt "$dos\\NEW.MU" > screen.txt) || true
    confined "$rel" "newmuks new menu name"
    # wrpsave: the output.
    "$BIN/mkrecords" --generate 20 "$C/s.rec"
    mark
    (cd "$C" && in_c "$BIN/wrpsave" s.rec "$dos\\S.WRP" > screen.txt 2>&1) || true
    confined "$rel" "wrpsave output"
    # scalinst: the location.
    "$BIN/mkpkg" "$KARSEL_SOURCE_DIR/tests/scalinst/data/two-disk.pkg" pk > /dev/null
    cp -r pk/merged "$C/pkg"
    cp pk/host/* "$C/$rel/"
    cp pk/host/* "$C/$cut/"
    mark
    (cd "$C" && in_c "$BIN/scalinst" "-b=C:\\pkg,ascii,$dos" > screen.txt 2>&1) || true
    confined "$rel" "scalinst location"
    grep -q '^Typeface installation completed\.$' "$C/screen.txt" && [ -e "$C/$rel/VER0.SKO" ] ||
        grep -q 'Install fatal error\|not completed successfully' "$C/screen.txt" || fail "scalinst: $(cat "$C/screen.txt")"
    # outlinst: the subset font folder.
    font() { printf 'typeface %s\nname %s\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n' "$1" "$2"; }
    mkdir -p "$C/gco" "$C/run"
    font DELT "Delta Roman" > "$C/gco/a.txt"
    (cd "$C/gco" && "$BIN/mkgco" a.txt DELTA.GCO && rm a.txt)
    printf 'FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n' > "$C/gco/DELTA.TDF"
    printf '$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n' > "$C/run/ssascii.fnx"
    printf '\x1a' > "$C/$rel/OUTLINST.DAT"
    cp "$C/$rel/OUTLINST.DAT" "$C/$cut/"
    mark
    (cd "$C/run" && in_c "$BIN/outlinst" "C:\\gco,ascii,$dos" <<< $'Delta\n' > screen.txt 2> err.txt) || true
    confined "$rel" "outlinst folder"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
