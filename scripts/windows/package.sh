#!/usr/bin/env bash
# Makes the raffle's Windows installer and its portable zip from the cross build:
#   build-windows/raffle-<version>-setup.exe     NSIS, in Chinese, per machine (packaging/windows)
#   build-windows/raffle-<version>-portable.zip  the same folder, to unpack and run anywhere:
#                                                it keeps its files beside itself
# Both hold build-windows/raffle/ (scripts/windows/build.sh) and the kiosk watchdog
# raffle-kiosk.exe. Builds the program first; the packages it needs come from deps.sh --package.
#   scripts/windows/package.sh
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$repo/build-windows
T=x86_64-w64-mingw32
"$repo/scripts/windows/deps.sh" --package

version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
contact=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")/\1/p' "$repo/packaging/CMakeLists.txt")
[[ -n $version && -n $contact ]] || { echo "package: no version or contact found" >&2; exit 1; }
publisher=${contact%% <*}
# The version resource takes four numbers.
viversion=$version
while [[ $(tr -cd . <<<"$viversion" | wc -c) -lt 3 ]]; do viversion+=.0; done

"$repo/scripts/windows/build.sh" raffle raffle_media raffle-kiosk >/dev/null

name=raffle-$version
work=$build/package
stage=$work/$name
rm -rf "$work"
mkdir -p "$work"
cp -a "$build/raffle" "$stage"
cp "$build/src/kiosk/raffle-kiosk.exe" "$stage/"
$T-strip --strip-unneeded "$stage/raffle-kiosk.exe"
cp "$repo/README.md" "$stage/"

# What the uninstaller removes: the installed files by name, then their folders, deepest
# first, each only when empty.
list=$work/programfiles.nsh
(
    cd "$stage"
    find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|'
) >"$list"

convert "$repo/assets/icon.png" -define icon:auto-resize=64,48,32,16 "$work/raffle.ico"

setup=$build/$name-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVIVERSION="$viversion" -DPUBLISHER="$publisher" \
    -DCONTACT="$contact" -DSTAGE="$stage" -DPROGRAMFILES_LIST="$list" -DICON="$work/raffle.ico" \
    -DOUTFILE="$setup" "$repo/packaging/windows/raffle.nsi" >&2

zipfile=$build/$name-portable.zip
rm -f "$zipfile"
(cd "$work" && zip -qr -X "$zipfile" "$name")
ls -l "$setup" "$zipfile" >&2
echo "$setup"
echo "$zipfile"
