#!/usr/bin/env bash
# Everything Windows, tested here under wine: the Qt kit (built once per machine), Lunetra.exe and
# its program folder as installed (checked by its import tables, with six broken copies), its
# notices, the zip, the installer and the MSI, all signed with a certificate made here and each
# signature verified, the zip's Lunetra.exe on cmd.exe's console and on a private X server, the
# installer for all users and for one, the installed program and the uninstaller, the MSI, every
# test program cross-built and run under wine (the window tests on Qt's offscreen platform), and
# the end-to-end scenario on the program folder's Lunetra.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake

# Built, packed and signed with a certificate made here, as a publisher's own would be given, so
# that everything after this runs on signed files, as users get them.
signing=$build/signing
rm -rf "$signing"
mkdir -p "$signing"
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Lunetra test signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$signing/key.pem" -out "$signing/cert.pem" \
    2>/dev/null
export LUNETRA_SIGN_CERT=$signing/cert.pem LUNETRA_SIGN_KEY=$signing/key.pem

bash tools/windows-build.sh

# The folder check must fail on a folder that would fail on a user's Windows, not only pass on a
# good one: a copy with each fault in turn.
kit=$(bash tools/windows-kit.sh --path)
broken=$build/broken-folder
for fault in "a missing DLL" "a DLL nothing imports" "a plugin Lunetra does not load" \
    "a left-over Settings.ini" "no licences" "an unstripped DLL"; do
    rm -rf "$broken"
    cp -r "$build/Lunetra" "$broken"
    case $fault in
        "a missing DLL") rm "$broken/libwinpthread-1.dll" ;;
        "a DLL nothing imports") cp "$kit/bin/Qt6Test.dll" "$broken/" ;;
        "a plugin Lunetra does not load")
            cp "$kit/plugins/platforms/qminimal.dll" "$broken/platforms/" ;;
        "a left-over Settings.ini") touch "$broken/Settings.ini" ;;
        "no licences") rm -r "$broken/licenses" ;;
        "an unstripped DLL")
            cp "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")" \
                "$broken/" ;;
    esac
    if bash tools/windows-check-folder.sh "$broken" 2>/dev/null; then
        echo "test-windows: the folder check passed a folder with $fault" >&2
        exit 1
    fi
done
# Nothing ships without its notice: a DLL that packaging/windows/notices.txt does not know stops
# the build.
rm -rf "$broken"
cp -r "$build/Lunetra" "$broken"
cp "$broken/Qt6Core.dll" "$broken/libunknown-1.dll"
if bash tools/windows-notices.sh "$broken" "$kit" 2>/dev/null; then
    echo "test-windows: the notices were made for a folder with a DLL that has none" >&2
    exit 1
fi
rm -rf "$broken"
echo "test-windows: the folder check fails on each of six broken folders, the notices on a DLL" \
    "without one"

# Without a certificate nothing is signed, and that is said.
unsigned=$build/unsigned-check.exe
cp "$build/Lunetra/Lunetra.exe" "$unsigned"
said=$(env -u LUNETRA_SIGN_CERT -u LUNETRA_SIGN_KEY bash tools/windows-sign.sh "$unsigned")
if [[ $said != *"NOT SIGNED"* ]] || ! cmp -s "$unsigned" "$build/Lunetra/Lunetra.exe"; then
    echo "test-windows: without a certificate the signing step changed a file or said: $said" >&2
    exit 1
fi
rm -f "$unsigned"

bash tools/windows-package.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")
unzip -q -o "$build/Lunetra-$version-windows-x64.zip" Lunetra/Lunetra.exe -d "$signing/zip"
mapfile -t signed < <(find "$build/Lunetra" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
signed+=("$build/Lunetra-$version-setup.exe" "$build/Lunetra-$version-x64.msi"
    "$signing/zip/Lunetra/Lunetra.exe")
for file in "${signed[@]}"; do
    if ! osslsigncode verify -CAfile "$signing/cert.pem" -in "$file" >"$signing/verify.log" 2>&1 ||
        ! grep -q 'Message digest algorithm *: SHA256' "$signing/verify.log"; then
        cat "$signing/verify.log" >&2
        echo "test-windows: $file is not signed with SHA-256 by the test certificate" >&2
        exit 1
    fi
done
echo "test-windows: ${#signed[@]} files signed and verified (the program, its DLLs, the zip's" \
    "Lunetra.exe, the installer, the MSI)"
bash tools/windows-smoke.sh
bash tools/windows-test-installer.sh

. tools/windows-wine.sh
# The tests' own prefix; no debug chatter from wine there, their output is what counts.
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
jpeg=$(bash tools/windows-libjpeg.sh)

# Every test program, against the kit, as the program itself is built. CMake reads the toolchain
# file at the first configure only: a build made against another kit starts again.
tests=$build/tests
if [ "$(cat "$tests/lunetra-kit" 2>/dev/null)" != "$kit" ]; then
    rm -rf "$tests"
    mkdir -p "$tests"
    echo "$kit" >"$tests/lunetra-kit"
fi
# The include folder and the library by name: the toolchain confines library searches to the
# cross compiler's own folders.
cmake -S . -B "$tests" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_PREFIX_PATH="$gtest" -DJPEG_INCLUDE_DIR="$jpeg/include" \
    -DJPEG_LIBRARY="$jpeg/lib/libjpeg.a" -DLUNETRA_WERROR=ON \
    -DLUNETRA_WINE_TEST_RUNNER="$root/tools/wine-test.sh"
cmake --build "$tests" -j "$jobs"

wine_test_environment "$kit"
# One wineserver for the whole run, started here with its output in a log. Left to itself
# (Debian's wineserver script starts it with -p0) the server ends the moment no wine process of
# the prefix runs, as happens under load between two tests; the next test then starts it again,
# and services.exe and the rest of wine's own with it.
wine_serve "$build/wineserver.log"
trap wine_kill EXIT
(cd "$tests" && ctest --output-on-failure -j "$jobs" --timeout 300)
wine_kill
trap - EXIT

bash tools/windows-e2e.sh
