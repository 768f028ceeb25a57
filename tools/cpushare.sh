#!/usr/bin/env bash
# The CPU share of one process over a stretch of time, from /proc: the user and system time it
# used between two readings of /proc/PID/stat, against the wall-clock time between them.
# Usage: tools/cpushare.sh SECONDS [WARMUP_SECONDS] -- COMMAND [ARGS...]
#   Starts COMMAND, waits WARMUP_SECONDS (default 5) for it to settle, measures for SECONDS,
#   ends it and prints the share of one core in percent.
set -euo pipefail

seconds=${1:?seconds}
shift
warmup=5
if [ "${1:-}" != "--" ]; then
    warmup=$1
    shift
fi
[ "${1:-}" = "--" ] && shift

cpu_ticks() {  # utime + stime, fields 14 and 15 (the name field may hold blanks: cut after ')')
    local rest
    rest=$(sed 's/.*) //' "/proc/$1/stat")
    awk '{ print $12 + $13 }' <<<"$rest"
}

"$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
sleep "$warmup"
kill -0 "$pid"
hz=$(getconf CLK_TCK)
t0=$(cpu_ticks "$pid")
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu_ticks "$pid")
s1=$(date +%s.%N)
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v cmd="$*" 'BEGIN {
    cpu = (t1 - t0) / hz; wall = s1 - s0;
    printf "%s: %.2f s CPU in %.1f s = %.2f %% of a core\n", cmd, cpu, wall, 100 * cpu / wall }'
