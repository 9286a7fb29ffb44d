#!/usr/bin/env bash
# Prints the prefix of the Windows SDK (Qt 6.4.2 and the C libraries cross-built for
# x86_64-w64-mingw32, with its CMake toolchain in share/mingw64-posix.cmake), getting it first:
#   1. RAFFLE_WINDOWS_SDK=DIR: that prefix, as it is;
#   2. else the cache, ${XDG_CACHE_HOME:-~/.cache}/raffle/windows-sdk/<hash>/sdk, where <hash> is
#      the sha256 of the recipe in scripts/windows/sdk/: a changed recipe is a new SDK, and a run
#      with the same recipe (CI, a second clone) reuses the one it has;
#   3. else a prebuilt tarball (RAFFLE_WINDOWS_SDK_TARBALL, or mingw-sdk-*.tar.xz in the team's
#      ../shared/windows beside the clone), checked against the sha256 its README.md states,
#      unpacked into the cache;
#   4. else the recipe scripts/windows/sdk/build-sdk.sh builds it from Debian's source packages
#      into the cache (some minutes on many cores; JOBS and CPUS as the recipe reads them).
# Host packages come from scripts/windows/deps.sh. Messages go to stderr, the prefix to stdout.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
say() { echo "windows sdk: $*" >&2; }

if [[ -n ${RAFFLE_WINDOWS_SDK:-} ]]; then
    [[ -f $RAFFLE_WINDOWS_SDK/share/mingw64-posix.cmake ]] ||
        { say "RAFFLE_WINDOWS_SDK=$RAFFLE_WINDOWS_SDK holds no share/mingw64-posix.cmake"; exit 1; }
    cd "$RAFFLE_WINDOWS_SDK" && pwd
    exit 0
fi

"$here/deps.sh" >&2

# The key covers every file of the recipe, by name and content, in a fixed order.
key=$(cd "$here/sdk" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/raffle/windows-sdk/$key
prefix=$cache/sdk
# The stamp is written last: a prefix without it is an unpack or a build that was cut short.
if [[ -f $cache/complete ]]; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9                               # a second run waits for the first instead of racing it
if [[ -f $cache/complete ]]; then
    echo "$prefix"
    exit 0
fi

tarball=${RAFFLE_WINDOWS_SDK_TARBALL:-}
shared=$repo/../shared/windows
if [[ -z $tarball && -d $shared ]]; then
    tarball=$(ls -1 "$shared"/mingw-sdk-*.tar.xz 2>/dev/null | sort -V | tail -1 || true)
fi

if [[ -n $tarball ]]; then
    readme=$(dirname "$tarball")/README.md
    want=$(grep -F "$(basename "$tarball")" "$readme" 2>/dev/null | grep -oE 'sha256 `[0-9a-f]{64}`' |
        grep -oE '[0-9a-f]{64}' | head -1 || true)
    [[ -n $want ]] || { say "no sha256 for $(basename "$tarball") in $readme"; exit 1; }
    say "checking $tarball"
    have=$(sha256sum "$tarball" | cut -d' ' -f1)
    [[ $have == "$want" ]] || { say "$tarball: sha256 $have, expected $want"; exit 1; }
    say "unpacking into $cache"
    rm -rf "$cache/unpack" "$prefix"
    mkdir -p "$cache/unpack"
    tar -xJf "$tarball" -C "$cache/unpack"
    top=$(find "$cache/unpack" -mindepth 2 -maxdepth 3 -path '*/share/mingw64-posix.cmake' -printf '%h\n' | head -1)
    [[ -n $top ]] || { say "$tarball holds no share/mingw64-posix.cmake"; exit 1; }
    mv "$(dirname "$top")" "$prefix"
    rm -rf "$cache/unpack"
else
    "$here/deps.sh" --sdk-source >&2
    say "no prebuilt SDK: building it from Debian's sources into $cache (logs in $cache/work/logs)"
    JOBS=${JOBS:-$(nproc)} CPUS=${CPUS:-0-$(($(nproc) - 1))} STRIP_BINARIES=1 \
        "$here/sdk/build-sdk.sh" "$prefix" "$cache/work" >&2
fi
[[ -f $prefix/share/mingw64-posix.cmake && -x $prefix/bin/deploy-dlls.sh ]] ||
    { say "$prefix is not a complete SDK"; exit 1; }
date -u +%FT%TZ >"$cache/complete"
echo "$prefix"
