# Helpers for the fault and crash sweeps: learn a run's file operations from the fault hook's
# trace, pick the positions to try, and run a program under one injected fault.
# Sourced by the sweep scripts, which then call `sandbox`.

fail() { echo "FAIL: $*" >&2; exit 1; }

# sandbox [TEMPLATE]: BIN names the built programs; a fresh folder WORK (removed at exit)
# becomes the current directory, and no fault, trace or drive setting comes in from outside.
sandbox() {
    BIN="$KARSEL_BUILD_DIR/bin"
    WORK=$(mktemp -d ${1:+"$1"})
    # A program that the sweep killed may still be going away; the engine of setup runs on.
    trap 'sleep 0.1; { chmod -R u+w "$WORK" && rm -rf "$WORK"; } 2> /dev/null || true' EXIT
    cd "$WORK"
    unset KARSEL_FAULT KARSEL_FAULT_TRACE KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C KARSEL_SHOW
}

# trace_ops TRACE CMD...: runs CMD once with the hook tracing into TRACE (created afresh);
# the command's own status is ignored.
trace_ops() {
    local trace=$1; shift
    case $trace in /*) ;; *) trace="$PWD/$trace" ;; esac
    rm -f "$trace"
    KARSEL_FAULT_TRACE="$trace" "$@" > /dev/null 2>&1 || true
    [ -s "$trace" ] || fail "no file operations traced for $*"
}

# op_count TRACE OP NAME: how many OP operations on NAME (any case) the trace holds.
op_count() { awk -v op="$2" -v name="$3" '$1 == op && toupper($2) == toupper(name)' "$1" | wc -l; }

# sample COUNT [MAX]: the positions 1..COUNT, all of them while there are at most MAX
# (default SWEEP_MAX or 12), else MAX of them spread evenly, the first and last included.
sample() {
    local count=$1 max=${2:-${SWEEP_MAX:-12}}
    [ "$count" -gt 0 ] || return 0
    if [ "$count" -le "$max" ]; then seq 1 "$count"; return; fi
    awk -v c="$count" -v m="$max" 'BEGIN { for (i = 0; i < m; i++) print 1 + int(i * (c - 1) / (m - 1)) }' | uniq
}

# kill_positions TRACE NAME...: the positions (counting every traced operation but memory
# allocations, as a kill rule does) of the operations on the NAMEs, and the one after each.
kill_positions() {
    local trace=$1; shift
    awk -v names="$*" 'BEGIN { n = split(toupper(names), w, " "); for (i = 1; i <= n; i++) want[w[i]] = 1 }
        $1 != "alloc" { pos++; if (toupper($2) in want) { print pos; print pos + 1 } }' "$trace" | sort -n | uniq
}

# fault_plans TRACE NAME OP...: one KARSEL_FAULT rule per position to try, for every OP on NAME
# (a write comes up short by half and, separately, writes nothing).
fault_plans() {
    local trace=$1 name=$2; shift 2
    local op n
    for op in "$@"; do
        for n in $(sample "$(op_count "$trace" "$op" "$name")"); do
            if [ "$op" = write ]; then
                echo "write:$n@$name"
                echo "write:$n=0@$name"
            else
                echo "$op:$n@$name"
            fi
        done
    done
}

# The catalogue and list file checks of the installers. HOST is the folder installed into;
# states/NAME.* hold every state the file may be left in (states/NAME.old the host's,
# states/NAME.new a clean run's), for instance those seen by killing a run after each rename.

# keep_states CMD...: runs CMD (a function that installs afresh under KARSEL_FAULT $1) once per
# rename in trace.txt, killed just after it, and keeps the catalogue and list file it leaves.
keep_states() {
    local p f
    for p in $(awk '$1 != "alloc" { pos++; if ($1 == "rename") print pos + 1 }' trace.txt); do
        "$@" "kill:$p"
        for f in $STATE_FILES; do cp "$HOST/$f" "states/$f.$p"; done
    done
}

# one_of_states FILE WHAT: FILE is whole, byte for byte one of its states.
one_of_states() {
    local s
    [ -e "$HOST/$1" ] || fail "$1 lost ($2)"
    for s in states/"$1".*; do cmp -s "$HOST/$1" "$s" && return 0; done
    "$BIN/fnxdump" "$HOST/$1" >&2 || true
    fail "$1 is neither an old nor a new one ($2)"
}

# entries FILE: one line per catalogue record or list line (not the trailer).
entries() {
    case $1 in
    *FNX* | *fnx*) "$BIN/fnxdump" "$1" | grep -v '^count ' ;;
    *) tr -d '\r' < "$1" | awk 1 | grep -v $'^[ \x1a]*$' || true ;;
    esac
}

# whole FILE WHAT: after a typeface failed, the catalogue or list file holds every old entry
# and only entries of the old or the new one, reads whole and ends as either ends.
whole() {
    [ -e "$HOST/$1" ] || fail "$1 lost ($2)"
    entries "$HOST/$1" > got.txt || fail "$1 does not read ($2)"
    entries "states/$1.old" > old.txt
    entries "states/$1.new" | cat - old.txt | sort -u > any.txt
    [ -z "$(sort -u got.txt | comm -23 - any.txt)" ] || { cat got.txt >&2; fail "$1 holds a foreign entry ($2)"; }
    [ -z "$(sort -u old.txt | comm -23 - <(sort -u got.txt))" ] || fail "$1 lost an old entry ($2)"
    local end
    end=$(tail -c 3 "$HOST/$1" | od -An -c)
    [ "$end" = "$(tail -c 3 "states/$1.new" | od -An -c)" ] || [ "$end" = "$(tail -c 3 "states/$1.old" | od -An -c)" ] ||
        fail "$1 ends short ($2)"
}

# kill_sweep FRESH RUN STATUS NEWFILE...: FRESH makes the host afresh, RUN runs the installer
# (execing it last) under the KARSEL_FAULT in force, STATUS is its exit status after a whole
# run, the NEWFILEs are the replacement files it writes. The run is killed at every operation
# on them (and the one after each) and at 12 points spread over the rest, then by real signals
# after sleeps spread over a run's length; after each kill every file of STATE_FILES must be
# byte for byte one of its states.
kill_sweep() {
    local fresh=$1 run=$2 done_status=$3
    shift 3
    local p ms f status pid
    for p in $(kill_positions trace.txt "$@") $(sample "$(grep -vc '^alloc' trace.txt)" 12); do
        "$fresh"
        set +e
        (KARSEL_FAULT="kill:$p" "$run"; exit $?) 2> /dev/null
        status=$?
        set -e
        [ "$status" = 137 ] || [ "$status" = "$done_status" ] || fail "kill:$p: exit $status"
        for f in $STATE_FILES; do one_of_states "$f" "kill:$p"; done
    done
    for ms in 0 8 16 24 32 40 48 56 64 80; do
        "$fresh"
        ("$run") &
        pid=$!
        sleep "0.$(printf '%03d' "$ms")"
        kill -KILL "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
        for f in $STATE_FILES; do one_of_states "$f" "killed after ${ms}ms"; done
    done
}
