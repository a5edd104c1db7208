#!/usr/bin/env bash
# Cross-builds the plain C++ rooms (platform file system and paths, settings, file actions) and
# their test programs for 64-bit Windows, and runs the tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake

# A private wine prefix that nothing else touches; no debug chatter, and no offer to install
# Mono or Gecko, which the tests do not need.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps Windows file names in the host's locale encoding, so that must be UTF-8 for every
# name to survive; under it wine's ANSI code page is Windows-1252, as on Western desktops.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "test-windows: wine not found (install wine64)" >&2; exit 1; }

# GoogleTest from Debian's sources, built once with the cross compiler.
gtest=$build/googletest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    cmake --build "$build/googletest-build" -j "$jobs"
    cmake --install "$build/googletest-build"
fi

cmake -S . -B "$build/lunetra" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_PREFIX_PATH="$gtest" \
    -DLUNETRA_CORE_ONLY=ON -DLUNETRA_WERROR=ON
cmake --build "$build/lunetra" -j "$jobs"

# Make the prefix before the tests start in parallel, so that they do not race to create it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
fi

cd "$build/lunetra"
ctest --output-on-failure -j "$jobs" --timeout 300
