#!/usr/bin/env bash
# Installs the Debian packages one job needs, and no more:
#   scripts/deps.sh run       building the program and running it (scripts/run.sh)
#   scripts/deps.sh test      the tests and the format check (scripts/test.sh): run's and more
#   scripts/deps.sh bench     the benchmarks and the fuzzer (scripts/bench.sh): test's and more
#   scripts/deps.sh package   the Debian package and its check (scripts/package.sh): run's and more
# Several groups may be named at once. Idempotent: installs only what is missing, and nothing
# at all when nothing is.
#
# Root installs directly, anyone else through sudo. Without root and without sudo the script
# says what to run as root and fails: installing needs root, and a half-prepared machine would
# only fail later with a less helpful message.
#
# PostgreSQL 15 (the test group) is installed for its programs only: the tests start servers of
# their own in temporary folders. So the install creates no cluster and starts nothing, and the
# service it installs is left disabled, so that no database server runs at every boot of a
# developer's PC. A PostgreSQL already on the machine is left exactly as it was.
set -euo pipefail

usage() {
    echo "usage: scripts/deps.sh run|test|bench|package..." >&2
    exit 2
}

# What the build needs (the program's headers and tools), what the program loads while it
# runs, and what run.sh uses to start it on a virtual screen and take its screenshot.
# libpq-dev and libxlsxwriter-dev give the headers of the two libraries the ledger loads when
# first used, and bring the libraries themselves; neither is a server.
run_packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins qt6-translations-l10n
    libxcb1-dev libfontconfig-dev libfreetype-dev
    libmpg123-dev libjpeg62-turbo-dev
    libsqlite3-dev libxlsxwriter-dev libpq-dev
    fonts-noto-cjk
    gstreamer1.0-plugins-good gstreamer1.0-plugins-base
    xvfb xdotool imagemagick x11-utils
)
# The tests: the format check (git lists the files, clang-format 14 checks them), Python with
# openpyxl for the whole-program tests and the workbook checks, the sqlite3 shell beside the
# ledger, a sound server and MP3s made at test time, the PostgreSQL 15 programs for the shared
# ledger, and what the package test packs, checks and installs with.
test_packages=(
    git clang-format
    python3 python3-openpyxl sqlite3
    pulseaudio lame sox
    postgresql-15
    dpkg-dev file lintian
)
# The benchmarks (Google Benchmark, valgrind for instruction counts) and the libFuzzer build
# (clang and its runtime).
bench_packages=(
    libbenchmark-dev
    clang libclang-rt-14-dev
    valgrind
)
# The package: dpkg-shlibdeps for its dependencies (CPack needs file for it), lintian.
package_packages=(
    dpkg-dev file lintian
)

(($# > 0)) || usage
packages=()
for group in "$@"; do
    case "$group" in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${run_packages[@]}" "${test_packages[@]}") ;;
    bench) packages+=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    package) packages+=("${run_packages[@]}" "${package_packages[@]}") ;;
    *) usage ;;
    esac
done

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
    if ! installed "$p" && [[ " ${missing[*]} " != *" $p "* ]]; then
        missing+=("$p")
    fi
done
((${#missing[@]} > 0)) || exit 0

# PostgreSQL goes in an install of its own, with the precautions below; the rest before it.
plain=()
postgresql=()
for p in "${missing[@]}"; do
    if [[ "$p" == postgresql-* ]]; then
        postgresql+=("$p")
    else
        plain+=("$p")
    fi
done

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        # apt-get alone would give PostgreSQL a cluster and a service: then this script as root.
        if ((${#postgresql[@]} > 0)); then
            how="$(realpath "$0") $* (not apt-get alone, which gives PostgreSQL a cluster and a service)"
        else
            how="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
        fi
        echo "deps: installing packages needs root and there is no sudo; as root, run: $how" >&2
        exit 1
    fi
    SUDO=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
echo "deps: installing ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
if ((${#plain[@]} > 0)); then
    "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${plain[@]}"
fi
((${#postgresql[@]} > 0)) || exit 0

# postgresql-common reads createcluster.d through its createcluster.conf; the setting is needed
# only while this install configures the new version, so it goes again afterwards and a later
# install of a server for real use makes its cluster as usual. policy-rc.d keeps every service
# the install would start stopped, unless the machine has a policy of its own already.
common_was_installed=""
installed postgresql-common && common_was_installed=yes
no_cluster=/etc/postgresql-common/createcluster.d/zz-raffle-deps-no-main-cluster.conf
policy=/usr/sbin/policy-rc.d
own_policy=""
cleanup() {
    "${SUDO[@]}" rm -f "$no_cluster"
    [ -z "$own_policy" ] || "${SUDO[@]}" rm -f "$policy"
}
trap cleanup EXIT
"${SUDO[@]}" mkdir -p "${no_cluster%/*}"
echo "create_main_cluster = false" | "${SUDO[@]}" tee "$no_cluster" >/dev/null
if [ ! -e "$policy" ]; then
    own_policy=yes
    printf '#!/bin/sh\n# Written by scripts/deps.sh while it installs PostgreSQL: start nothing.\nexit 101\n' |
        "${SUDO[@]}" tee "$policy" >/dev/null
    "${SUDO[@]}" chmod 0755 "$policy"
fi
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${postgresql[@]}"

# The service comes with postgresql-common, enabled on its first install: disable it then (and
# only then), for systemd and for the init scripts alike. A later upgrade keeps it disabled, as
# it keeps any service the administrator disabled. Without systemctl (a container, a chroot)
# the links it would remove are removed by hand.
if [ -z "$common_was_installed" ]; then
    if command -v systemctl >/dev/null; then
        "${SUDO[@]}" systemctl disable --quiet postgresql.service
    else
        "${SUDO[@]}" find /etc/systemd/system -lname '*/postgresql.service' -delete
    fi
    if [ -x /etc/init.d/postgresql ]; then
        "${SUDO[@]}" update-rc.d postgresql disable >/dev/null 2>&1 || true
    fi
    echo "deps: PostgreSQL 15 is installed without a cluster and its service is disabled (the tests start their own servers)"
fi
