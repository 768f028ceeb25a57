#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite; then once more under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
# Then each fuzz target runs for 30 seconds (tools/fuzz.sh; VANTORIX_FUZZ_SECONDS changes it).
# Each build has its own directory. Set VANTORIX_QUICK=1 to skip the sanitizer and fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

build_and_test() {  # dir, cmake args, ctest args
    local dir=$1 args=$2 ctest_args=$3
    echo "=== $dir ==="
    cmake -S . -B "$dir" -G Ninja $args >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" $ctest_args
}

# The protocol core and its tests on their own: configured without Qt, so nothing of it can lean
# on Qt unnoticed.
build_and_test build-core "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_WERROR=ON -DVANTORIX_CORE_ONLY=ON" ""
build_and_test build-test "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_WERROR=ON" ""

if [ "${VANTORIX_QUICK:-0}" != 1 ]; then
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    build_and_test build-asan "-DCMAKE_BUILD_TYPE=Debug -DVANTORIX_SANITIZE=address,undefined -DVANTORIX_WERROR=ON -DVANTORIX_BENCH=OFF" ""

    # Qt is not instrumented: its own worker threads (image conversion and scaling) would show as
    # races inside its interceptors, so those are ignored; every access of the project's code is
    # still checked.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
    # Address-space randomisation can clash with the thread sanitizer's fixed memory layout.
    tsan_ctest="ctest"
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        tsan_ctest="setarch $(uname -m) -R ctest"
    fi
    echo "=== build-tsan ==="
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORIX_SANITIZE=thread -DVANTORIX_WERROR=ON -DVANTORIX_BENCH=OFF >/dev/null
    cmake --build build-tsan -j "$jobs"
    $tsan_ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded

    echo "=== build-fuzz ==="
    tools/fuzz.sh "${VANTORIX_FUZZ_SECONDS:-30}"
fi
