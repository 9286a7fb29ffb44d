#!/usr/bin/env bash
# Installs every Debian package the build, the program, the tests, the format
# check, the benchmarks and the packaging (dpkg-shlibdeps, lintian) need.
# Idempotent: installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    dpkg-dev lintian
    qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins qt6-translations-l10n
    libxcb1-dev
    libmpg123-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libfontconfig-dev
    libsqlite3-dev sqlite3 libxlsxwriter-dev python3-openpyxl
    postgresql-15 libpq-dev
    fonts-noto-cjk
    gstreamer1.0-plugins-good gstreamer1.0-plugins-base
    pulseaudio lame sox
    xvfb xdotool imagemagick x11-utils python3
    libbenchmark-dev
    clang libclang-rt-14-dev
    clang-format
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
