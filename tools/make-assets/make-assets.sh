#!/usr/bin/env bash
# Builds the picture generator in a throw-away directory and writes every picture, plus
# assets.qrc, into the repository's assets/ (or the directory given as the first argument).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../../assets}"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/make-assets" "$(cd "$out" && pwd)"
