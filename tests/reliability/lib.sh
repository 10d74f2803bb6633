# Shared steps of the reliability checks: a scratch folder, the figures, and one flow swept with
# a fault at every operation of a run and a kill at every operation, starting each time from
# the user's old outputs. Sourced by the check scripts.

fail() { echo "FAIL: $*" >&2; exit 1; }

# scratch: BIN names the built programs, SRC the source tree; a fresh folder (removed at exit)
# becomes the current directory; no fault, trace or drive setting comes in from outside.
scratch() {
    BIN="$KARSEL_BUILD_DIR/bin"
    SRC="$KARSEL_SOURCE_DIR"
    WORK=$(mktemp -d)
    trap 'sleep 0.1; { chmod -R u+w "$WORK" && rm -rf "$WORK"; } 2> /dev/null || true' EXIT
    cd "$WORK"
    unset KARSEL_FAULT KARSEL_FAULT_TRACE KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C KARSEL_SHOW
}

# A flow is described by shell functions and variables set before `sweep_flow NAME`:
#   TARGETS      the output files (paths in the scratch folder), each with TARGET.old and
#                TARGET.new beside the folder's copy in states/
#   restore      puts every target back to its old state (and anything else the run needs)
#   run          one run of the program under the KARSEL_FAULT in force; its screen goes to
#                screen.txt, its errors to err.txt; its exit status is the run's
#   succeeded    true when the run just made reported success in the program's own way
#   BOTH_OR_NONE set to 1 when a failed run must leave every target old (setup's two copies)
#   comparable   (optional) prints a file in a form that two clean runs agree on; it fails for
#                a file it cannot read
# The figures of every flow are appended to figures.txt and printed at the end.

# state_of TARGET: "old", "new", "lost" or "torn".
state_of() {
    local t=$1 key
    key=$(echo "$t" | tr '/' '_')
    [ -e "$t" ] || { [ -e "states/$key.old" ] && echo lost || echo old; return; }
    # A file whose old and new versions are the same counts as new. With `comparable` defined,
    # the new version is compared through it (a font's creation time differs between runs).
    cmp -s "$t" "states/$key.new" && { echo new; return; }
    if declare -F comparable > /dev/null && comparable "$t" > cmp.now 2> /dev/null &&
        comparable "states/$key.new" | cmp -s - cmp.now; then
        echo new
        return
    fi
    if [ -e "states/$key.old" ] && cmp -s "$t" "states/$key.old"; then echo old; return; fi
    echo torn
}

# keep_state old|new: copies every target into states/.
keep_state() {
    local t key
    mkdir -p states
    for t in $TARGETS; do
        key=$(echo "$t" | tr '/' '_')
        if [ -e "$t" ]; then cp "$t" "states/$key.$1"; else rm -f "states/$key.$1"; fi
    done
}

# judge WHAT KIND: after one run (KIND fault or kill), counts lost and torn targets and failures
# reported as success; fails at once on any of them.
judge() {
    local what=$1 kind=$2 t s success=0 olds=0 count=0
    if [ "$kind" = fault ] && succeeded; then success=1; fi
    for t in $TARGETS; do
        s=$(state_of "$t")
        count=$((count + 1))
        case $s in
        lost) lost=$((lost + 1)); fail "$FLOW: $t lost under $what" ;;
        torn) torn=$((torn + 1)); fail "$FLOW: $t torn under $what" ;;
        old) olds=$((olds + 1)) ;;
        esac
        if [ $success = 1 ] && [ "$s" != new ]; then
            false_success=$((false_success + 1))
            fail "$FLOW: success reported but $t is $s under $what"
        fi
    done
    if [ "$kind" = fault ] && [ $success = 0 ] && [ "${BOTH_OR_NONE:-0}" = 1 ] && [ $olds != "$count" ]; then
        fail "$FLOW: a failed run left some targets new under $what"
    fi
    # A staged file is never listed as one of the folder's files by the programs; a leftover
    # (only a kill leaves one) is removed so that the next run starts clean.
    find . -name '*.~karsel-staged-*' -delete
}

# sweep_flow NAME: a clean run for the positions, then a fault at every operation on the targets
# (create, write, seek, close, commit, rename, delete, every position; a write short by half and
# writing nothing) and a kill at every operation of the run and the one after the last.
sweep_flow() {
    FLOW=$1
    lost=0 torn=0 false_success=0
    local faults=0 kills=0 plan p n op name total
    restore
    rm -f "$WORK/trace.txt"
    (KARSEL_FAULT_TRACE="$WORK/trace.txt" run) > /dev/null 2>&1 || true
    [ -s trace.txt ] || fail "$FLOW: no operations traced"
    # The clean run must count as a success, or no false success could ever be seen.
    succeeded || fail "$FLOW: a clean run does not report success: $(cat screen.txt err.txt | head -5)"
    judge "a clean run" fault
    total=$(grep -vc '^alloc' trace.txt)
    while read -r op name n; do
        for plan in "$op:$n@$name" $([ "$op" = write ] && echo "write:$n=0@$name"); do
            restore
            (KARSEL_FAULT="$plan" run) > /dev/null 2>&1 || true
            faults=$((faults + 1))
            judge "$plan" fault
        done
    done < <(awk -v names="$(basename -a $TARGETS | tr a-z A-Z)" '
        BEGIN { k = split(names, w, /[ \n]/); for (i = 1; i <= k; i++) want[w[i]] = 1 }
        $1 != "alloc" && toupper($2) in want { n[$1 " " toupper($2)]++; print $1, toupper($2), n[$1 " " toupper($2)] }' trace.txt)
    for p in $(seq 1 $((total + 1))); do
        restore
        (KARSEL_FAULT="kill:$p" run) > /dev/null 2>&1 || true
        kills=$((kills + 1))
        judge "kill:$p" kill
    done
    echo "$FLOW: faults $faults, kills $kills, files lost $lost, torn $torn, failures reported as success $false_success" |
        tee -a "$WORK/figures.txt"
}
