#!/usr/bin/env bash
# Everything Windows, tested here under wine: the Qt kit (built once per machine), Lunetra.exe and
# its program folder (checked by its import tables), the zip and the installer, the zip's
# Lunetra.exe started on a private X server, the installer and uninstaller run silently, and the
# plain C++ rooms' tests cross-built and run under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake

bash tools/windows-build.sh

# The folder check must fail on a folder that would fail on a user's Windows, not only pass on a
# good one: a copy with each fault in turn.
kit=$(bash tools/windows-kit.sh --path)
broken=$build/broken-folder
for fault in "a missing DLL" "a DLL nothing imports" "a plugin Lunetra does not load" \
    "a left-over Settings.ini"; do
    rm -rf "$broken"
    cp -r "$build/Lunetra" "$broken"
    case $fault in
        "a missing DLL") rm "$broken/libwinpthread-1.dll" ;;
        "a DLL nothing imports") cp "$kit/bin/Qt6Test.dll" "$broken/" ;;
        "a plugin Lunetra does not load")
            cp "$kit/plugins/platforms/qminimal.dll" "$broken/platforms/" ;;
        "a left-over Settings.ini") touch "$broken/Settings.ini" ;;
    esac
    if bash tools/windows-check-folder.sh "$broken" 2>/dev/null; then
        echo "test-windows: the folder check passed a folder with $fault" >&2
        exit 1
    fi
done
rm -rf "$broken"
echo "test-windows: the folder check fails on each of four broken folders"

bash tools/windows-package.sh
bash tools/windows-smoke.sh
bash tools/windows-test-installer.sh

. tools/windows-wine.sh
# The core tests' own prefix; no debug chatter from wine there, their output is what counts.
LUNETRA_WINEDEBUG=-all wine_prefix "$build/wineprefix"

# GoogleTest from Debian's sources, built once with the cross compiler.
gtest=$build/googletest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    cmake --build "$build/googletest-build" -j "$jobs"
    cmake --install "$build/googletest-build"
fi

# Linked statically, so that the test programs run under wine with no DLLs beside them.
cmake -S . -B "$build/core" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_PREFIX_PATH="$gtest" -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DLUNETRA_CORE_ONLY=ON -DLUNETRA_WERROR=ON
cmake --build "$build/core" -j "$jobs"

cd "$build/core"
ctest --output-on-failure -j "$jobs" --timeout 300
