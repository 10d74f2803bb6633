#!/usr/bin/env bash
# install_test.sh BUILD SOURCE [CFLAGS]: installs BUILD into a scratch prefix, then uses only
# what was installed: a C host built through pkg-config (and one through find_package, with
# the shared and the static library) saves a worksheet, and the installed wrpdump reads it
# back unchanged (and the host itself through the reading entry). Every program of the build
# is installed with its man page; every page renders.
set -euo pipefail
build=$1 source=$2 cflags=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
cd "$scratch"

# The library: a proper soname, the header, the static archive, no C++ run time needed.
test -f "$prefix/include/wrpcodec.h" && test -f "$prefix/lib/libwrpcodec.a"
soname=$(readelf -d "$prefix/lib/libwrpcodec.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libwrpcodec.so.1 ] || { echo "soname is '$soname'"; exit 1; }
test -L "$prefix/lib/libwrpcodec.so" && test -f "$prefix/lib/$soname"

# A worksheet's records, saved by a host built through pkg-config, read back by wrpdump. The
# names are upper case, as the programs give new files on a DOS disk.
"$prefix/bin/mkrecords" "$source/demo/wrpcodec/budget.txt" BUDGET.REC
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $cflags -o host "$source/tests/install/host.c" \
   $(pkg-config --cflags --libs wrpcodec) -Wl,-rpath,"$prefix/lib"
./host BUDGET.REC BUDGET.WRP
"$prefix/bin/wrpdump" -o BACK.REC BUDGET.WRP
cmp BUDGET.REC BACK.REC
# The same bytes as the installed harness writes.
"$prefix/bin/wrpsave" BUDGET.REC SAVED.WRP
cmp BUDGET.WRP SAVED.WRP

# find_package(wrpcodec): both targets.
cmake -S "$source/tests/install/consumer" -B consumer -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$cflags" > consumer.log
cmake --build consumer >> consumer.log
for form in shared static; do
    "consumer/host_$form" BUDGET.REC "$form.wrp"
    cmp BUDGET.WRP "$form.wrp"
done
if readelf -d consumer/host_static | grep -q 'libwrpcodec'; then
    echo "host_static needs the shared library"; exit 1
fi

# Every program of the build is installed, and has a man page, each rendered without a warning.
for program in "$build"/bin/*; do
    test -x "$prefix/bin/$(basename "$program")" || { echo "$(basename "$program") is not installed"; exit 1; }
done
man=$prefix/share/man
for program in "$prefix"/bin/*; do
    test -f "$man/man1/$(basename "$program").1" || { echo "no man page for $(basename "$program")"; exit 1; }
done
test -f "$man/man3/wrpcodec.3" && test -f "$man/man3/wrp_call.3"
for page in "$man"/man*/*; do
    if command -v groff > /dev/null; then
        warnings=$(cd "$man" && groff -man -Tutf8 -ww -z "$page" 2>&1)
        [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
    fi
    command -v man > /dev/null || continue
    text=$(cd "$man" && MANPAGER=cat MANWIDTH=80 man -l "$page" 2> /dev/null)
    grep -q "^NAME" <<< "$text" || { echo "$page does not render"; exit 1; }
done
echo "installed into a scratch prefix; the host, wrpdump and the man pages work from there"
