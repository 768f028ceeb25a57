#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for a while, starting from its seed corpus in tests/fuzz/corpus. New inputs go to
# a working corpus in the build folder, never into the repository. Any crash fails the run; its
# input is left in <build>/artifacts/<target>/ to become a regression input
# (tests/fuzz/regressions/<target>/) once fixed.
#
# Usage: tools/fuzz.sh [seconds per target] [target ...]   (default: 60, every target)
# Environment: VANTORIX_FUZZ_BUILD (default build-fuzz), VANTORIX_FUZZ_RUNS (stop each target
#              after this many executions instead of the time), VANTORIX_FUZZ_JOBS (parallel
#              fuzzing processes per target, default 1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
shift || true
build="${VANTORIX_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${VANTORIX_FUZZ_JOBS:-1}"

# Longest input worth trying per target: the direct unit answers a poll in one report (four polls
# per input); a bridged poll sends about seventy command reports, 64 bytes of answer each. A
# firmware image of a few dozen records (lines run to 511 characters), an update package of a few
# entries and a small ELF file with its section table each fit in 4 KiB.
declare -A max_len=([direct_reply]=256 [bridged_poll]=6144 [hex_image]=4096 [update_package]=4096
    [elf_note]=4096 [package_signature]=4096)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(direct_reply bridged_poll hex_image update_package package_signature elf_note)

tools/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVANTORIX_SANITIZE=address,undefined -DVANTORIX_FUZZ=ON \
        -DVANTORIX_TESTS=OFF -DVANTORIX_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

status=0
summary=()
for t in "${targets[@]}"; do
    seeds="$root/tests/fuzz/corpus/$t"
    work="$build/corpus/$t"
    artifacts="$build/artifacts/$t"
    mkdir -p "$work" "$artifacts"
    limit=(-max_total_time="$seconds")
    [ -n "${VANTORIX_FUZZ_RUNS:-}" ] && limit=(-runs="$VANTORIX_FUZZ_RUNS")
    log="$build/fuzz-$t.log"
    echo "=== fuzz_$t: ${VANTORIX_FUZZ_RUNS:-$seconds s} ==="
    set +e
    if [ "$jobs" -gt 1 ]; then
        "$build/tests/fuzz/fuzz_$t" "${limit[@]}" -max_len="${max_len[$t]}" -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" -jobs="$jobs" -workers="$jobs" \
            "$work" "$seeds" >"$log" 2>&1
    else
        "$build/tests/fuzz/fuzz_$t" "${limit[@]}" -max_len="${max_len[$t]}" -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" >"$log" 2>&1
    fi
    rc=$?
    set -e
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{s += $1} END {print s + 0}')
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | awk '{s += $1} END {print s + 0}')
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    corpus=$(find "$work" -type f | wc -l)
    line="fuzz_$t: $runs executions, $speed exec/s, cov $cov, ft $ft, corpus $corpus"
    if [ $rc -ne 0 ]; then
        line="$line: FAILED (exit $rc), see $log and $artifacts"
        grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -20 || true
        status=1
    fi
    summary+=("$line")
done
printf '%s\n' "${summary[@]}"
exit $status
