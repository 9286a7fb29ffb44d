#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: wine.sh PROGRAM.exe [ARGS...]
# The Wine prefix is the build's own, under the cache (made with wineboot -i the first time),
# never ~/.wine; HOME is a private one whose ALSA default is a null device, so Wine lists a
# sound output and the program plays into it. DISPLAY must name an X server (a private Xvfb).
# RAFFLE_WINEPREFIX=DIR runs in a prefix of the caller's own instead (a test that needs a fresh
# one: an installer's), made the same way when it holds none yet.
set -euo pipefail
cache=${XDG_CACHE_HOME:-$HOME/.cache}/raffle/windows-wine
export WINEPREFIX=${RAFFLE_WINEPREFIX:-$cache/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$cache/home
mkdir -p "$HOME"
[[ -f $HOME/.asoundrc ]] || echo 'pcm.!default {type null}' >"$HOME/.asoundrc"
# Debian's 64-bit loader is not on the PATH.
wine=/usr/lib/wine/wine64
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    /usr/bin/wineserver -w
fi
exec "$wine" "$@"
