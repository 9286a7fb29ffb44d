#!/usr/bin/env bash
# Runs the cross-built unit tests that have their Windows form (build.sh builds them) under
# Wine on a private Xvfb, each beside the DLLs it imports. A Qt Test under Wine writes nothing
# to a pipe, so each writes its result to a file, which is printed. Exit status: the failures.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sdk=$("$repo/scripts/windows/sdk.sh")
build=$repo/build-windows
tests=(core/tst_gbk core/tst_numbers)
run=$build/tests-run
mkdir -p "$run"
for t in "${tests[@]}"; do cp "$build/tests/$t.exe" "$run/"; done
"$sdk/bin/deploy-dlls.sh" "$run" "$run"/*.exe >/dev/null
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
export DISPLAY=$display
failed=0
for t in "${tests[@]}"; do
    name=$(basename "$t")
    rm -f "$run/$name.txt"
    (cd "$run" && "$repo/scripts/windows/wine.sh" "./$name.exe" -o "$name.txt,txt") || failed=$((failed + 1))
    cat "$run/$name.txt" 2>/dev/null || { echo "$name: no result"; failed=$((failed + 1)); }
done
exit "$failed"
