#!/usr/bin/env bash
# Runs the cross-built unit tests (the ones build-windows/windows-tests.txt lists) under Wine
# on a private Xvfb, on Qt's offscreen platform as on Linux, several at a time. Each runs from
# one folder that holds the DLLs they import. A Qt Test under Wine writes nothing to a pipe, so
# each writes its result to a file; a failing test's file is printed.
#   scripts/windows/test.sh [NAME...]    (default: every listed test)
# Exit status: 0 when every test passed, else 1.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sdk=$("$repo/scripts/windows/sdk.sh")
build=$repo/build-windows
list=$build/windows-tests.txt
[[ -f $list ]] || { echo "windows test: $list is missing: run scripts/windows/build.sh first" >&2; exit 1; }

run=$build/tests-run
rm -rf "$run"
mkdir -p "$run/results"
names=()
while read -r exe; do
    [[ -n $exe ]] || continue
    name=$(basename "$exe" .exe)
    if (($#)) && [[ " $* " != *" $name "* ]]; then continue; fi
    cp "$exe" "$run/"
    names+=("$name")
done <"$list"
((${#names[@]})) || { echo "windows test: no test matches $*" >&2; exit 1; }
"$sdk/bin/deploy-dlls.sh" "$run" "$run"/*.exe >/dev/null

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=offscreen
"$repo/scripts/windows/wine.sh" cmd /c exit >/dev/null 2>&1 || true   # the prefix, made once

# One line per test: its name, then PASS or FAIL, then its totals.
runone() {
    local name=$1 result=$run/results/$1.txt status=0
    (cd "$run" && timeout 600 "$repo/scripts/windows/wine.sh" "./$name.exe" -o "$result,txt" >/dev/null 2>&1) ||
        status=$?
    local totals
    totals=$(grep -m1 '^Totals:' "$result" 2>/dev/null || echo 'no result')
    if ((status == 0)); then echo "PASS $name: $totals"; else echo "FAIL $name (exit $status): $totals"; fi
}
export -f runone
export run repo
start=$SECONDS
printf '%s\n' "${names[@]}" | xargs -P "${WINE_JOBS:-8}" -I{} bash -c 'runone {}' | sort -k2 | tee "$run/summary.txt"
failed=$(grep -c '^FAIL' "$run/summary.txt" || true)
for name in $(grep '^FAIL' "$run/summary.txt" | cut -d' ' -f2); do
    echo "---- $name"
    grep -E -A3 '^(FAIL!|QFATAL|QWARN)' "$run/results/$name.txt" 2>/dev/null | head -60 || true
done
echo "windows test: $((${#names[@]} - failed)) of ${#names[@]} passed in $((SECONDS - start)) s"
status=0
((failed == 0)) || status=1

# ---- The installer, the portable zip and the kiosk watchdog (tests/windows/tst_installer*.py),
# in a full run: whole programs under Wine, each on an Xvfb of its own. The installer tested is
# the one scripts/windows/package.sh makes of this build now, never one left from before.
if (($# == 0)); then
    /usr/bin/python3 "$repo/tests/windows/tst_installer_watchdog.py" "$build" || status=1
    if made=$("$repo/scripts/windows/package.sh" 2>"$run/package.log"); then
        mapfile -t made <<<"$made"            # the installer, then the zip
        /usr/bin/python3 "$repo/tests/windows/tst_installer.py" "${made[@]}" || status=1
    else
        echo "FAIL installer: scripts/windows/package.sh failed (see $run/package.log)"
        status=1
    fi
fi
exit $status
