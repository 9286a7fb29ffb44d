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
if ((${#names[@]})); then
    # The programs the tests start (windows-test-tools.txt), beside them with their DLLs.
    while read -r tool; do
        [[ -n $tool ]] && cp "$tool" "$run/"
    done < <(cat "$build/windows-test-tools.txt" 2>/dev/null || true)
    # The workbook writer is loaded late (LoadLibraryExW), so no import table names it.
    cp "$sdk/bin/libxlsxwriter.dll" "$run/"
    "$sdk/bin/deploy-dlls.sh" "$run" "$run"/*.exe "$run/libxlsxwriter.dll" >/dev/null
    # The program needs only the Windows platform; the tests run on the offscreen one.
    mkdir -p "$run/platforms"
    cp "$sdk/plugins/platforms/qoffscreen.dll" "$run/platforms/"
    # The CJK faces the program brings (fonts/), which the Linux tests' measures are taken in.
    cp -r "$build/raffle/fonts" "$run/"
    # Qt's Chinese texts, which the dialogs' tests read.
    cp -r "$build/raffle/translations" "$run/"
    # The sound output's cases without a device run again as NAME-silent (see runone).
    [[ " ${names[*]} " == *" tst_windowsaudio "* ]] && names+=(tst_windowsaudio-silent)
elif [[ " $* " != *" tst_wineprogram "* ]]; then
    echo "windows test: no test matches $*" >&2
    exit 1
fi

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
# Wine keeps the host's QT_ variables from its programs: each test sets its platform in cmd.
export DISPLAY=$display
"$repo/scripts/windows/wine.sh" cmd /c exit >/dev/null 2>&1 || true   # the prefix, made once
# The MP3 tones the tests copy (sox and lame run only here, on the host), on Wine's drive Z:.
"$repo/scripts/windows/tones.sh" "$build/tones"
export RAFFLE_TEST_TONES=Z:$build/tones

# One line per test: its name, then PASS or FAIL, then its totals.
# NAME-silent runs NAME --no-output with ALSA pointed at nothing, so Wine lists no sound
# output: Wine takes ALSA's variables from the host's environment, never from a Windows parent.
runone() {
    local name=$1 result=$run/results/$1.txt status=0 exe=$1 args='' alsa=()
    if [[ $name == *-silent ]]; then
        exe=${name%-silent} args=' --no-output' alsa=(ALSA_CONFIG_PATH=/dev/null)
    fi
    local note=""
    # A test that ran says so in its result file, passed or not. Now and then, with several
    # programs starting at once in one prefix, Wine ends one before it runs at all (no result
    # file, nothing on the console): that start, and only that, is tried once more, and said.
    for _ in 1 2; do
        status=0
        rm -f "$result"
        (cd "$run" && env "${alsa[@]}" timeout 600 "$repo/scripts/windows/wine.sh" \
            cmd /c "set QT_QPA_PLATFORM=offscreen&& $exe.exe$args -o $result,txt" >"$run/results/$name.log" 2>&1) ||
            status=$?
        [[ -s $result || $status -eq 0 || $status -eq 124 ]] && break
        note=" (its first start under Wine ended with $status before the test ran)"
    done
    local totals
    totals=$(grep -m1 '^Totals:' "$result" 2>/dev/null || echo 'no result')
    if ((status == 0)); then echo "PASS $name: $totals$note"; else echo "FAIL $name (exit $status): $totals$note"; fi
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

# ---- The whole program under Wine --------------------------------------------------------
# build-windows/raffle copied into a folder whose name GBK cannot spell and driven through
# its own Xvfb with xdotool (tests/windows/tst_wineprogram.py). Kept apart from the unit tests
# above: it needs the runnable folder, not windows-tests.txt. One case at a time: the programs
# of one Wine prefix share one Windows desktop, where only one window is in the foreground.
wholecases=(screen draw members announcement-escape output console)
if (($#)) && [[ " $* " != *" tst_wineprogram "* ]]; then wholecases=(); fi
wholefailed=0
start=$SECONDS
# Their prefix is made before the first case, not inside its time-out for the first window:
# the first start of a new prefix takes Wine many seconds. Its server is let end first, or the
# first case's program would join it on this script's X screen instead of the case's own.
if ((${#wholecases[@]})); then
    RAFFLE_WINE_KIOSK=1 "$repo/scripts/windows/wine.sh" cmd /c exit >/dev/null 2>&1 || true
    WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/raffle/windows-wine/kiosk-prefix /usr/bin/wineserver -w || true
fi
for case in "${wholecases[@]}"; do
    (cd "$run" && RAFFLE_WINE_KIOSK=1 timeout 300 /usr/bin/python3 "$repo/tests/windows/tst_wineprogram.py" "$build/raffle" "$case") ||
        wholefailed=$((wholefailed + 1))
done
((${#wholecases[@]} == 0)) ||
    echo "windows test: $((${#wholecases[@]} - wholefailed)) of ${#wholecases[@]} whole-program cases passed in $((SECONDS - start)) s"
status=0
((failed == 0 && wholefailed == 0)) || status=1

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
