#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests,
# then runs the tests of the core and the application again under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

build="$top/build-tests"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYN_SANITIZE=ON -DVYN_BUILD_BENCH=ON
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan/suppressions.txt"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

# A tree of its own, without the benchmarks and the fuzzers, that takes the compiler
# launcher (ccache) the first tree was configured with.
tsan="$top/build-tsan"
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYN_TSAN=ON -DVYN_BUILD_BENCH=OFF \
    ${launcher:+-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"}
cmake --build "$tsan"
export TSAN_OPTIONS="second_deadlock_stack=1:suppressions=$top/tests/tsan/suppressions.txt"
ctest --test-dir "$tsan" --output-on-failure -j "$(nproc)" "$@"
