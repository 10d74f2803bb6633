# Shared by the whole-program benches (sourced): the wall time of one run and the median of a
# list. The machine is shared, so a bench runs its program and its baseline side by side in
# every round and reports medians of at least 7 rounds and the median of the rounds' ratios.

# Microseconds of one run of a command.
usec() {
    local s=$EPOCHREALTIME e
    "$@"
    e=$EPOCHREALTIME
    echo $(((${e/./} - ${s/./})))
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# a / (b + c) with three decimals.
ratio() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { printf "%.3f", a / (b + c) }'; }

# The number of rounds: RUNS (default 9), at least 7.
rounds() {
    local n=${RUNS:-9}
    ((n >= 7)) || n=7
    echo "$n"
}
