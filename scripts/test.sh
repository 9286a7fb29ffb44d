#!/usr/bin/env bash
# Builds everything (program, tests, benchmarks) and runs the tests. Unit tests run on
# Qt's offscreen platform; the whole-program tests (label e2e) start their own Xvfb.
# The tests run in parallel: each whole-program test starts its own X server.
# Exit status: ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
