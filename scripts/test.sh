#!/usr/bin/env bash
# Checks the C++ formatting, builds everything (program, tests, benchmarks) and runs the
# tests. Unit tests run on Qt's offscreen platform; the whole-program tests (label e2e) start
# their own Xvfb. The tests run in parallel: each whole-program test starts its own X server.
# Then the Windows stage: the cross build (scripts/windows/build.sh) and its tests under Wine
# (scripts/windows/test.sh), once the Linux stage has passed.
#   scripts/test.sh             the whole job, as CI runs it
#   scripts/test.sh --linux     the Linux stage alone
#   scripts/test.sh --sanitize  every test built with the address and undefined-behaviour
#                               sanitizers, in build-sanitize (or $SANITIZE_BUILD); any
#                               finding fails its test
# Exit status: ctest's, or the format check's when the tests pass.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test

if [ "${1:-}" = "--sanitize" ]; then
    root="$PWD"
    sanitizers="-fsanitize=address,undefined"
    build="${SANITIZE_BUILD:-build-sanitize}"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
    cmake --build "$build" -j"$(nproc)"
    cd "$build"
    # Undefined behaviour stops the test like a memory error does, with the stack that led there.
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-suppressions.txt"
    ctest --output-on-failure
    exit
fi

# Formatting drift fails the job but does not hide the test results: both are reported.
format_status=0
scripts/format-check.sh || format_status=$?

# The options are given, not left to the cache: scripts/run.sh builds the program alone in the
# same folder. The benchmarks are built where Google Benchmark is installed (scripts/bench.sh).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"
cd build
test_status=0
stage_start=$SECONDS
ctest --output-on-failure -j"$(nproc)" || test_status=$?
echo "test: the Linux stage took $((SECONDS - stage_start)) s after its build" >&2
if ((test_status != 0)); then
    exit "$test_status"
fi
cd ..

if [ "${1:-}" != "--linux" ]; then
    stage_start=$SECONDS
    JOBS=$(nproc) scripts/windows/build.sh
    echo "test: the Windows build took $((SECONDS - stage_start)) s" >&2
    stage_start=$SECONDS
    WINE_JOBS=$(nproc) scripts/windows/test.sh || test_status=$?
    echo "test: the Windows tests took $((SECONDS - stage_start)) s" >&2
    if ((test_status != 0)); then
        exit "$test_status"
    fi
fi
if ((format_status != 0)); then
    echo "test: the tests pass, but the format check failed (its report is above the build)" >&2
fi
exit "$format_status"
