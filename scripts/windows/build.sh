#!/usr/bin/env bash
# Cross-builds the raffle for Windows x86_64 on Debian with the SDK of sdk.sh into
# build-windows/, and lays out build-windows/raffle/: raffle.exe and its media module, the DLLs
# they import, the Qt plugins they load, Qt's Chinese catalogues and sound/, all stripped:
# a folder that runs as it is on a Windows PC (or under Wine).
#   scripts/windows/build.sh [TARGET...]   (default: all, the tests included)
# The sources are the Linux build's: one tree, the platform parts chosen by CMake and _WIN32.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sdk=$("$repo/scripts/windows/sdk.sh")
build=$repo/build-windows
T=x86_64-w64-mingw32
jobs=${JOBS:-6}

# Everything by default: the program, its media module and the unit tests that have their
# Windows form (tests/CMakeLists.txt lists them in windows-tests.txt for test.sh).
targets=("$@")
((${#targets[@]})) || targets=(all)

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$sdk/share/mingw64-posix.cmake" -DCMAKE_PREFIX_PATH="$sdk" \
    -DQT_HOST_PATH=/usr -DRAFFLE_BUILD_BENCH=OFF -DRAFFLE_BUILD_TESTS=ON >&2
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# The runnable folder, made again from nothing so that nothing stale stays in it.
out=$build/raffle
rm -rf "$out"
mkdir -p "$out/sound" "$out/fonts"
cp "$build/src/app/raffle.exe" "$build/src/app/raffle_media.dll" "$out/"
# libpq and the workbook writer are loaded late (LoadLibraryExW), so no import table names
# them: they are deployed by name, and their own DLLs through their import tables.
cp "$sdk/bin/libpq.dll" "$sdk/bin/libxlsxwriter.dll" "$out/"
"$sdk/bin/deploy-dlls.sh" --translations "$out" "$out/raffle.exe" "$out/raffle_media.dll" "$out/libpq.dll" \
    "$out/libxlsxwriter.dll" >"$build/deploy.log"
cp "$repo/assets/sound/"*.mp3 "$out/sound/"
# For a PC without the design's faces (微软雅黑, 宋体): the metric-compatible CJK faces the
# Linux build uses, loaded by the program from fonts/.
for face in /usr/share/fonts/opentype/noto/Noto{Sans,Serif}CJK-{Regular,Bold}.ttc; do
    [[ -f $face ]] && cp "$face" "$out/fonts/"
done
find "$out" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | xargs -0 $T-strip --strip-unneeded
echo "$out"
