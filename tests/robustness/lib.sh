# The engine of the fault and crash sweeps: from a work folder that already holds the user's
# old outputs, run a program once cleanly, then once per injected fault and once per kill at
# every position of its file operations, and judge what each run leaves behind.
# Sourced by the sweep scripts; `names.sh` uses only `fail` and `sandbox`.
#
# A flow script defines, then calls `sweep_main "$@"`:
#   FLOW         the name on the summary line
#   fixture      fills the current folder (the work folder) with inputs and old outputs
#   run_flow     runs the program in the work folder (the current folder) with the KARSEL_FAULT
#                in force; its screen goes to "$RUN/out.txt", its errors to "$RUN/err.txt"
#   outcome      prints what the run reported: success, failure, partial or unknown
#                ($STATUS holds run_flow's status; out.txt and err.txt are in "$RUN")
# and may set or define:
#   IGNORE       globs of work paths that are logs or scratch, not checked (default none)
#   LINK_DIRS    work folders where the links pass plants links (default: none, no pass)
#   LINK_NAMES   more names to plant links at there (scratch names the program once used)
#   whole_enough PATH  true when a checked file that is none of its states is still whole
#   view FILE          prints what of FILE is compared, where its bytes hold a time of day
#   judge_partial      checks a partial success (problem calls, see below)
#   judge_extra KIND   further checks of one run (KIND fault, kill or signal)
#   MISTAKES, mistake N  the number of plain user mistakes (an output that is an input, a
#                typo in a name) and the function that makes the Nth one, as run_flow does
#
# Every run happens in a copy of the template: "$RUN/work", with a sentinel folder
# "$RUN/beside" next to it. After it, every file that existed in the work folder must be
# byte for byte the old one or one of the states a clean run leaves (the last one, and the one
# after each rename, seen by killing a clean run there); a file that did not exist must be
# absent or one of those states; nothing beside the work folder may change; a run that
# reports success must leave exactly what a clean run leaves; and no sanitizer may speak.

fail() { echo "FAIL: $*" >&2; exit 1; }

# sandbox [TEMPLATE]: BIN names the built programs; a fresh folder WORK (removed at exit)
# becomes the current directory, and no fault, trace or drive setting comes in from outside.
sandbox() {
    BIN="$KARSEL_BUILD_DIR/bin"
    WORK=$(mktemp -d ${1:+"$1"})
    # A program that the sweep killed may still be going away.
    trap 'sleep 0.1; { chmod -R u+w "$WORK" && rm -rf "$WORK"; } 2> /dev/null || true' EXIT
    cd "$WORK"
    unset KARSEL_FAULT KARSEL_FAULT_TRACE KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C KARSEL_SHOW
}

# The operations failed in turn; a write fails twice, short by half and writing nothing, and a
# read comes up short by half.
SWEEP_OPS=${SWEEP_OPS:-create open read write seek close rename delete commit}
# What a sanitizer writes when it finds a fault.
SANITIZER_TEXT='Sanitizer|runtime error:|ERROR: [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer'

# problem KIND TEXT: one finding of the run being judged (lost, torn, escape, silent, sanitizer,
# other), kept in the run's result file.
problem() { echo "$1 $PLAN: $2" >> "$RESULT"; }

# same A B: the two paths are the same file state (links by their target, files byte for byte,
# or as the flow's view shows them).
same() {
    if [ -L "$1" ] || [ -L "$2" ]; then
        [ -L "$1" ] && [ -L "$2" ] && [ "$(readlink "$1")" = "$(readlink "$2")" ]
    elif ! [ -e "$1" ] || ! [ -e "$2" ]; then
        return 1
    elif declare -F view > /dev/null; then
        cmp -s "$1" "$2" || cmp -s <(view "$1") <(view "$2")
    else
        cmp -s "$1" "$2"
    fi
}

# files DIR: every file and link under DIR, as paths relative to it, less the IGNOREd ones.
files() {
    local p g skip
    while IFS= read -r p; do
        skip=
        for g in ${IGNORE:-}; do
            # shellcheck disable=SC2053
            [[ $p == $g ]] && skip=1
        done
        [ -n "$skip" ] || printf '%s\n' "$p"
    done < <(cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# signatures DIR: one line "SIGNATURE PATH" per file of DIR: a link by its target, a file by
# the checksum of its bytes (or of the flow's view of it).
signatures() {
    local p
    local -a plain=()
    while IFS= read -r p; do
        if [ -L "$1/$p" ]; then
            printf 'link:%s %s\n' "$(readlink "$1/$p" | md5sum | cut -c1-32)" "$p"
        elif declare -F view > /dev/null; then
            printf '%s %s\n' "$(view "$1/$p" | md5sum | cut -c1-32)" "$p"
        else
            plain+=("$p")
        fi
    done < <(files "$1")
    [ ${#plain[@]} = 0 ] || (cd "$1" && md5sum -- "${plain[@]}") | sed 's/^\([0-9a-f]*\)  /\1 /'
}

# load_states: the signatures of the old work folder (OLD), of the clean run's last one
# (FINAL), every signature a path has in any of them (ANY, " SIG SIG ... ") and the paths
# that some state lacks (GONE).
load_states() {
    declare -gA OLD=() FINAL=() ANY=() GONE=()
    local sig p f
    for f in "$SWEEP_FIX"/sigs/*; do
        while read -r sig p; do
            case $f in */old) OLD[$p]=$sig ;; */final) FINAL[$p]=$sig ;; esac
            ANY[$p]="${ANY[$p]:- }$sig "
        done < "$f"
    done
    for f in "$SWEEP_FIX"/sigs/*; do
        local -A here=()
        while read -r sig p; do here[$p]=1; done < "$f"
        for p in "${!ANY[@]}"; do [ -n "${here[$p]:-}" ] || GONE[$p]=1; done
        unset here
    done
}

# run_signatures: RUNSIG, the signatures of the run's work folder.
run_signatures() {
    declare -gA RUNSIG=()
    local sig p
    while read -r sig p; do RUNSIG[$p]=$sig; done < <(signatures "$RUN/work")
}

# check_files KIND: lost, torn and left-over files of the run. A file left over is allowed
# after a kill, where nothing could remove it, and after a failed delete, which is the one
# operation that failed.
check_files() {
    local p
    for p in "${!OLD[@]}"; do
        [ -n "${RUNSIG[$p]:-}" ] || [ -n "${GONE[$p]:-}" ] || problem lost "$p"
    done
    for p in "${!RUNSIG[@]}"; do
        if [ -n "${ANY[$p]:-}" ]; then
            [[ ${ANY[$p]} == *" ${RUNSIG[$p]} "* ]] || { declare -F whole_enough > /dev/null && whole_enough "$p"; } ||
                problem torn "$p"
        elif [ "$1" = fault ] && [ "${PLAN%%:*}" != delete ]; then
            problem other "left behind: $p"
        elif [ "$1" != fault ] && listed_as_output "$p"; then
            problem other "left behind under a name a search for outputs lists: $p"
        fi
    done
}

# listed_as_output PATH: a search for the outputs of PATH's folder (*.EXT for the extension
# of each file a clean run leaves there, in any case) would list PATH.
listed_as_output() {
    local q qe ext=${1##*.} dir=.
    [[ $1 == *.* ]] || return 1
    [[ $1 != */* ]] || dir=${1%/*}
    for q in "${!FINAL[@]}"; do
        qe=${q##*.}
        [[ $q == *.* ]] && [ "${qe^^}" = "${ext^^}" ] || continue
        if [[ $q == */* ]]; then [ "${q%/*}" = "$dir" ] && return 0; else [ "$dir" = . ] && return 0; fi
    done
    return 1
}

# check_beside: nothing outside the work folder changed: the sentinel folder is as it was and
# the run's folder holds nothing new.
check_beside() {
    diff -r --no-dereference "$SWEEP_FIX/tpl/beside" "$RUN/beside" > /dev/null 2>&1 ||
        problem escape "the folder beside the work folder changed"
    local stray
    stray=$(cd "$RUN" && ls -A | grep -vxE 'work|beside|out\.txt|err\.txt' || true)
    [ -z "$stray" ] || problem escape "written beside the work folder: $stray"
}

# differences: the files that are not as a clean run leaves them, one per line. A scratch
# file that a clean run removes counts as left behind instead (see check_files).
differences() {
    local p
    for p in "${!RUNSIG[@]}"; do
        [ -n "${FINAL[$p]:-}${OLD[$p]:-}" ] && [ "${RUNSIG[$p]}" != "${FINAL[$p]:-}" ] && echo "$p"
    done
    for p in "${!FINAL[@]}"; do [ -n "${RUNSIG[$p]:-}" ] || echo "$p"; done
}

# check_report KIND: what the run said against what it left.
check_report() {
    local said
    if grep -qE "$SANITIZER_TEXT" "$RUN/out.txt" "$RUN/err.txt"; then
        problem sanitizer "$(grep -hE -m1 "$SANITIZER_TEXT" "$RUN/out.txt" "$RUN/err.txt" | head -1)"
        return
    fi
    if [ "$STATUS" -ge 128 ]; then
        [ "$1" != fault ] && [ "$STATUS" = 137 ] && return
        problem other "ended by signal $((STATUS - 128))"
        return
    fi
    said=$(outcome)
    case $said in
    success)
        local diff
        diff=$(differences | sort -u | head -4 | tr '\n' ' ')
        [ -z "$diff" ] || problem silent "success reported, but not as a clean run leaves: $diff"
        ;;
    failure) ;;
    partial) judge_partial ;;
    *) problem other "no report of success or failure (exit $STATUS): $(head -c 300 "$RUN/out.txt" "$RUN/err.txt" | tr '\r\n' '  ')" ;;
    esac
}

# fresh_run DIR: DIR becomes a fresh copy of the template, with RUN naming it.
fresh_run() {
    RUN=$1
    rm -rf "$RUN"
    mkdir -p "$RUN"
    cp -a "$SWEEP_FIX/tpl/work" "$SWEEP_FIX/tpl/beside" "$RUN/"
    : > "$RUN/out.txt"
    : > "$RUN/err.txt"
}

# launch FAULT: run_flow in "$RUN/work" under KARSEL_FAULT=FAULT; STATUS is its status.
launch() {
    set +e
    (cd "$RUN/work" && KARSEL_FAULT=$1 run_flow) 2> /dev/null
    STATUS=$?
    set -e
}

# signal_run MS: run_flow stopped by SIGKILL after MS milliseconds. The run has a process group
# of its own, so the program dies with it even when it was being started at that moment.
signal_run() {
    local pid
    set +e
    set -m
    (cd "$RUN/work" && exec 2> /dev/null && run_flow) &
    pid=$!
    set +m
    sleep "$(printf '0.%03d' "$1")"
    kill -KILL -- "-$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    STATUS=$?
    set -e
    sleep 0.05
}

# one_run ID KIND PLAN: one run, judged; the findings go to results/ID.
one_run() {
    local id=$1 kind=$2
    PLAN=$3
    RESULT="$SWEEP_FIX/results/$id"
    : > "$RESULT"
    fresh_run "$SWEEP_FIX/runs/$id"
    case $kind in
    fault | kill) launch "$PLAN" ;;
    signal) signal_run "${PLAN#signal:}" ;;
    esac
    # The checks record findings; their own status means nothing.
    load_states
    run_signatures
    check_files "$kind" || true
    check_beside || true
    check_report "$kind" || true
    if declare -F judge_extra > /dev/null; then judge_extra "$kind" || true; fi
    echo "$kind" > "$SWEEP_FIX/judged/$id"
    [ -n "${SWEEP_KEEP:-}" ] || rm -rf "$RUN"
}

# plans: one line "KIND PLAN" per run of the sweep: every operation of SWEEP_OPS at every
# position the clean run's trace shows, a kill at every position, and kills by signal.
plans() {
    local trace="$SWEEP_FIX/trace.txt" op n count
    for op in $SWEEP_OPS; do
        count=$(awk -v op="$op" '$1 == op' "$trace" | wc -l)
        for n in $(seq 1 "$count"); do
            if [ "$op" = write ]; then
                echo "fault write:$n"
                echo "fault write:$n=0"
            else
                echo "fault $op:$n"
            fi
        done
    done
    count=$(grep -vc '^alloc ' "$trace")
    for n in $(seq 1 "$count"); do echo "kill kill:$n"; done
    for n in ${SWEEP_SIGNALS-0 2 5 10 20 40}; do echo "signal signal:$n"; done
}

# states: the clean run's final work folder, and the one just after each rename of it.
make_states() {
    local p
    mkdir -p "$SWEEP_FIX/states"
    for p in $(awk '$1 != "alloc" { pos++; if ($1 == "rename") print pos + 1 }' "$SWEEP_FIX/trace.txt"); do
        fresh_run "$SWEEP_FIX/runs/state"
        launch "kill:$p"
        mv "$RUN/work" "$SWEEP_FIX/states/after-rename-$p"
    done
    rm -rf "$SWEEP_FIX/runs/state"
    mkdir -p "$SWEEP_FIX/sigs"
    signatures "$SWEEP_FIX/tpl/work" > "$SWEEP_FIX/sigs/old"
    for p in "$SWEEP_FIX"/states/*; do signatures "$p" > "$SWEEP_FIX/sigs/$(basename "$p")"; done
}

# clean_run: the run with no fault; it must succeed, and gives the last state and the trace.
clean_run() {
    PLAN=clean
    RESULT="$SWEEP_FIX/results/clean"
    : > "$RESULT"
    fresh_run "$SWEEP_FIX/runs/clean"
    (cd "$RUN/work" && KARSEL_FAULT_TRACE="$SWEEP_FIX/trace.txt" run_flow) 2> /dev/null && STATUS=0 || STATUS=$?
    [ -s "$SWEEP_FIX/trace.txt" ] || fail "$FLOW: no file operations traced"
    [ "$(outcome)" = success ] || fail "$FLOW: the clean run did not succeed (exit $STATUS): $(cat "$RUN/out.txt" "$RUN/err.txt")"
    ! grep -qE "$SANITIZER_TEXT" "$RUN/out.txt" "$RUN/err.txt" || fail "$FLOW: sanitizer report in the clean run"
    check_beside
    [ ! -s "$RESULT" ] || fail "$FLOW: the clean run: $(cat "$RESULT")"
    mkdir -p "$SWEEP_FIX/states"
    mv "$RUN/work" "$SWEEP_FIX/states/final"
    rm -rf "$RUN"
    files "$SWEEP_FIX/tpl/work" > "$SWEEP_FIX/old.list"
    files "$SWEEP_FIX/states/final" > "$SWEEP_FIX/new.list"
    # An old file that a clean run leaves as it was proves nothing: each flow's fixture makes
    # its old outputs differ from the new ones.
    local p changed=
    while IFS= read -r p; do same "$SWEEP_FIX/tpl/work/$p" "$SWEEP_FIX/states/final/$p" || changed=1; done < "$SWEEP_FIX/old.list"
    [ -n "$changed" ] || fail "$FLOW: the clean run changes no existing file"
}

# links_run: a clean run with every existing output in LINK_DIRS replaced by a link to a file
# beside the work folder, and a link planted at every other name the run creates there. The
# files the links point to must stay as they were.
links_run() {
    local d p name planted=0
    PLAN=links
    RESULT="$SWEEP_FIX/results/links"
    : > "$RESULT"
    fresh_run "$SWEEP_FIX/runs/links"
    for d in $LINK_DIRS; do
        while IFS= read -r p; do
            [ "$(dirname "$p")" = "$d" ] && [ -f "$RUN/work/$p" ] || continue
            same "$RUN/work/$p" "$SWEEP_FIX/states/final/$p" && continue
            name="${d//\//_}_$(basename "$p")"
            mv "$RUN/work/$p" "$RUN/beside/$name"
            ln -s "$RUN/beside/$name" "$RUN/work/$p"
            planted=$((planted + 1))
        done < "$SWEEP_FIX/old.list"
        # DOS names know no case: one link per name, in upper case as DOS creates it, and none
        # where a file of the name is there in any case.
        for name in $( (awk '$1 == "create" { print $2 }' "$SWEEP_FIX/trace.txt"; printf '%s\n' ${LINK_NAMES:-}) |
            tr a-z A-Z | sort -u); do
            ls -A "$RUN/work/$d" | tr a-z A-Z | grep -qxF -- "$name" && continue
            echo "not to be written: $d/$name" > "$RUN/beside/planted-${d//\//_}-$name"
            ln -s "$RUN/beside/planted-${d//\//_}-$name" "$RUN/work/$d/$name"
            planted=$((planted + 1))
        done
    done
    cp -a "$RUN/beside" "$SWEEP_FIX/links-beside"
    launch ""
    diff -r --no-dereference "$SWEEP_FIX/links-beside" "$RUN/beside" > /dev/null 2>&1 ||
        problem escape "written through a planted link: $(diff -rq --no-dereference "$SWEEP_FIX/links-beside" "$RUN/beside" | head -3 | tr '\n' ' ')"
    if ! grep -qE "$SANITIZER_TEXT" "$RUN/out.txt" "$RUN/err.txt" && [ "$(outcome)" = success ]; then
        for d in $LINK_DIRS; do
            while IFS= read -r p; do
                [ "$(dirname "$p")" = "$d" ] || continue
                [ ! -L "$RUN/work/$p" ] && same "$RUN/work/$p" "$SWEEP_FIX/states/final/$p" ||
                    problem silent "success reported, but $p is not a clean run's"
            done < "$SWEEP_FIX/new.list"
        done
    fi
    LINKS_PLANTED=$planted
    [ -n "${SWEEP_KEEP:-}" ] || rm -rf "$RUN"
}

# mistakes_run: each user mistake, run once, is refused with a message and changes no file.
mistakes_run() {
    local n p
    load_states
    for n in $(seq 1 "${MISTAKES:-0}"); do
        PLAN="mistake:$n"
        RESULT="$SWEEP_FIX/results/mistake-$n"
        : > "$RESULT"
        fresh_run "$SWEEP_FIX/runs/mistake-$n"
        set +e
        (cd "$RUN/work" && mistake "$n") 2> /dev/null
        STATUS=$?
        set -e
        run_signatures
        for p in "${!OLD[@]}"; do
            if [ -z "${RUNSIG[$p]:-}" ]; then problem lost "$p"
            elif [ "${RUNSIG[$p]}" != "${OLD[$p]}" ]; then problem torn "$p"
            fi
        done
        check_beside
        if grep -qE "$SANITIZER_TEXT" "$RUN/out.txt" "$RUN/err.txt"; then problem sanitizer "$(grep -hE -m1 "$SANITIZER_TEXT" "$RUN/out.txt" "$RUN/err.txt" | head -1)"
        elif [ "$STATUS" -ge 128 ]; then problem other "ended by signal $((STATUS - 128))"
        elif [ ! -s "$RUN/out.txt" ] && [ ! -s "$RUN/err.txt" ]; then problem silent "the mistake was not reported"
        fi
        [ -n "${SWEEP_KEEP:-}" ] || rm -rf "$RUN"
    done
}

# count KIND: how many findings of KIND the results hold.
count() { cat "$SWEEP_FIX"/results/* 2> /dev/null | grep -c "^$1 " || true; }

# sweep_main: the whole sweep, or (with SWEEP_ONE set, as the parallel workers are started)
# one run of it.
sweep_main() {
    if [ -n "${SWEEP_ONE:-}" ]; then
        # shellcheck disable=SC2086
        one_run $SWEEP_ONE
        return
    fi
    BIN="$KARSEL_BUILD_DIR/bin"
    unset KARSEL_FAULT KARSEL_FAULT_TRACE KARSEL_DRIVE_A KARSEL_DRIVE_B KARSEL_DRIVE_C KARSEL_SHOW
    SWEEP_FIX=$(mktemp -d /tmp/ksweepXXXXXX)
    if [ -n "${SWEEP_KEEP:-}" ]; then
        echo "runs kept in $SWEEP_FIX"
    else
        trap 'sleep 0.2; { chmod -R u+w "$SWEEP_FIX" && rm -rf "$SWEEP_FIX"; } 2> /dev/null || true' EXIT
    fi
    export SWEEP_FIX BIN
    mkdir -p "$SWEEP_FIX/tpl/work" "$SWEEP_FIX/tpl/beside" "$SWEEP_FIX/results" "$SWEEP_FIX/judged" "$SWEEP_FIX/runs"
    echo "a file beside the work folder" > "$SWEEP_FIX/tpl/beside/sentinel"
    (cd "$SWEEP_FIX/tpl/work" && fixture) > "$SWEEP_FIX/fixture.log" 2>&1 || { cat "$SWEEP_FIX/fixture.log" >&2; fail "$FLOW: fixture"; }
    clean_run
    make_states
    LINKS_PLANTED=0
    [ -z "${LINK_DIRS:-}" ] || links_run
    mistakes_run
    plans | awk '{ printf "%d %s\n", NR, $0 }' > "$SWEEP_FIX/plans.txt"
    local script jobs
    script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
    jobs=${SWEEP_JOBS:-$(nproc)}
    # Each worker is this script again, told the run to make.
    tr '\n' '\0' < "$SWEEP_FIX/plans.txt" |
        xargs -0 -P "$jobs" -I{} env SWEEP_ONE={} bash "$script" "$@" 2> "$SWEEP_FIX/workers.log" || true
    [ ! -s "$SWEEP_FIX/workers.log" ] || { head -20 "$SWEEP_FIX/workers.log"; fail "$FLOW: a run could not be judged"; }
    local faults kills signals runs
    faults=$(grep -c ' fault ' "$SWEEP_FIX/plans.txt" || true)
    kills=$(grep -c ' kill ' "$SWEEP_FIX/plans.txt" || true)
    signals=$(grep -c ' signal ' "$SWEEP_FIX/plans.txt" || true)
    runs=$(find "$SWEEP_FIX/judged" -type f | wc -l)
    echo "$FLOW: faults $faults, kills $kills (and $signals by signal), files lost $(count lost)," \
        "torn $(count torn), escapes $(count escape), failures reported as success $(count silent)" \
        "(links planted $LINKS_PLANTED, mistakes ${MISTAKES:-0}, sanitizer reports $(count sanitizer), other problems $(count other))"
    local findings
    findings=$(cat "$SWEEP_FIX"/results/* 2> /dev/null | sort -k2 -V || true)
    if [ -n "$findings" ]; then
        if [ -n "${SWEEP_VERBOSE:-}" ]; then echo "$findings"; else echo "$findings" | head -40; fi
        fail "$FLOW: $(echo "$findings" | wc -l) findings"
    fi
    [ "$runs" = $((faults + kills + signals)) ] || fail "$FLOW: $runs of $((faults + kills + signals)) runs were judged"
}
