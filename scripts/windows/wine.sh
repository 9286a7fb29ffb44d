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
# Windows gives the keyboard to the foreground window itself. Wine leaves that to the X
# window manager unless told to place and focus its windows on its own (Managed=N), and a
# kiosk screen has no window manager: without it no window the program shows after start-up
# (a message box, the congratulation window) would ever receive a key. RAFFLE_WINE_KIOSK=1
# runs the program so, in a prefix of its own: the programs of one prefix share one Windows
# desktop, whose windows Wine then moves on every X screen they are on, which breaks tests that
# run side by side on their own screens (the unit tests, which need no keyboard).
if [[ ${RAFFLE_WINE_KIOSK:-} == 1 ]]; then
    export WINEPREFIX=${RAFFLE_WINEPREFIX:-$cache/kiosk-prefix}
    managed=N
else
    managed=
fi
has_managed() { grep -qs '^"Managed"="N"' "$WINEPREFIX/user.reg"; }
if [[ ! -f $WINEPREFIX/system.reg ]] || { [[ -n $managed ]] && ! has_managed; } ||
    { [[ -z $managed ]] && has_managed; }; then
    mkdir -p "$WINEPREFIX"
    exec 9>"$WINEPREFIX.lock"
    flock 9                           # a second run waits for the first instead of racing it
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        "$wine" wineboot -i >/dev/null 2>&1
    fi
    key='HKCU\Software\Wine\X11 Driver'
    if [[ -n $managed ]] && ! has_managed; then
        "$wine" reg add "$key" /v Managed /d N /f >/dev/null 2>&1
    elif [[ -z $managed ]] && has_managed; then
        "$wine" reg delete "$key" /v Managed /f >/dev/null 2>&1
    fi
    /usr/bin/wineserver -w
    exec 9>&-
fi
exec "$wine" "$@"
