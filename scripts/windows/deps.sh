#!/usr/bin/env bash
# Installs the Debian packages the Windows cross build and its runs under Wine need: the
# mingw-w64 compilers (POSIX threads), the host Qt tools the SDK's Qt uses (moc, rcc, uic,
# qsb of the same 6.4.2), the build tools, Wine, what the runs on a private X screen use and
# what makes the tests' MP3 tones on the host (tones.sh).
# Building the SDK from source needs no more: its recipe fetches sources with apt-get source
# through a list of its own; `deps.sh --sdk-source` adds the packages that recipe checks for,
# `deps.sh --package` what package.sh makes the installer and the portable zip with.
# Idempotent: installs only what is missing, after one apt-get update.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    qt6-base-dev-tools qt6-base-dev qt6-shadertools-dev
    cmake ninja-build pkg-config xz-utils
    wine wine64
    xvfb xdotool imagemagick
    sox lame python3
)
if [[ ${1:-} == --sdk-source ]]; then
    packages+=(gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev qt6-shader-baker
        qt6-translations-l10n nasm tcl make perl patch dpkg-dev debian-archive-keyring)
fi
if [[ ${1:-} == --package ]]; then
    packages+=(nsis zip)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
((${#missing[@]} == 0)) && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "windows deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
