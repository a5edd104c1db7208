#!/usr/bin/env bash
# Builds Lunetra for 64-bit Windows against the Qt kit (built first when missing) and makes the
# program folder build/windows/Lunetra: Lunetra.exe with the DLLs and plugins it needs, no more,
# and the licences and notices of all it ships.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/windows
jobs=${JOBS:-$(nproc)}

kit=$(bash tools/windows-kit.sh)
# libjpeg-turbo of its own, so that pictures are decoded on Windows as on Linux.
libjpeg=$(bash tools/windows-libjpeg.sh)
# CMake reads the toolchain file at the first configure only: a build made against another kit
# starts again.
if [ "$(cat "$build/program/lunetra-kit" 2>/dev/null)" != "$kit" ]; then
    rm -rf "$build/program"
    mkdir -p "$build/program"
    echo "$kit" >"$build/program/lunetra-kit"
fi
cmake -S . -B "$build/program" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DLUNETRA_TESTS=OFF -DLUNETRA_WERROR=ON \
    -DJPEG_INCLUDE_DIR="$libjpeg/include" -DJPEG_LIBRARY="$libjpeg/lib/libjpeg.a"
cmake --build "$build/program" -j "$jobs" --target lunetra
# The program folder is what `cmake --install` makes of it (cmake/WindowsInstall.cmake).
rm -rf "$build/Lunetra"
cmake --install "$build/program" --prefix "$build/Lunetra" | { grep -v "^-- " || true; }
bash tools/windows-check-folder.sh "$build/Lunetra"
