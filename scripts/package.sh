#!/usr/bin/env bash
# Builds the Debian package: a Release build of the program in its own folder, hardened
# with Debian's build flags, packed by CPack, then checked by lintian.
#   scripts/package.sh [BUILD_FOLDER]   (default: build-package)
# Prints the package's path last. Exit status: non-zero when the build or the packing
# fails, or when lintian reports an error (its warnings are shown and let through).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh package
build=${1:-build-package}

# Debian's flags: fortified sources, stack protector, full RELRO and immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCH=OFF "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target raffle raffle_package_files

rm -f "$build"/raffle_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(realpath "$build"/raffle_*.deb)

if command -v lintian >/dev/null; then
    echo "package: lintian $package"
    lintian --fail-on error --display-info "$package"
else
    echo "package: lintian is missing (scripts/deps.sh installs it); the package is not checked" >&2
fi
echo "$package"
