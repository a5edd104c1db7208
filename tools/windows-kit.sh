#!/usr/bin/env bash
# Builds the Windows Qt kit once per machine and prints its folder on standard output (all else
# goes to standard error): Qt's qtbase, at the version of the host's Qt, from Debian's source
# package, cross-built with mingw-w64 as shared release DLLs. Lunetra is then built against
# KIT/lib/cmake/Qt6/qt.toolchain.cmake like any CMake Qt project.
#
# The kit lives outside the checkout, in a folder named after the Qt version and a hash of
# everything that decides what is built (the Debian source version, the configure options, the
# patches, the toolchain file), so a change to any of them builds a new kit beside the old one
# and a second run returns at once.
#
#   tools/windows-kit.sh           build the kit when it is missing; print its folder
#   tools/windows-kit.sh --path    only print the folder it would use (built or not)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake
patches=$root/packaging/windows/qt-patches
log() { echo "windows-kit: $*" >&2; }

qtpaths=/usr/lib/qt6/bin/qtpaths6
[ -x "$qtpaths" ] || { log "the host Qt is missing (install qt6-base-dev-tools)"; exit 1; }
host_libs=$("$qtpaths" --query QT_INSTALL_LIBS)
# The kit must match the host Qt exactly: its moc, uic and rcc generate the kit's code.
debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_version=$("$qtpaths" --query QT_VERSION)

# What Lunetra uses of Qt (Core, Gui, Widgets, Concurrent; Test for the window tests), the
# Windows, offscreen and JPEG plugins and the Vista style, with Qt's own copies of the libraries
# they need. Everything else is left out: it is smaller and builds in half the time.
configure_options=(
    -release -shared -nomake examples -nomake tests
    -no-pkg-config -no-dbus -no-icu -no-zstd -no-opengl -no-gif -no-ico
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
    -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
    -no-feature-vulkan -no-feature-androiddeployqt
    # Debian's source leaves out src/3rdparty/wintab, which the Windows plugin's Wacom tablet
    # support needs. Pens still work through WM_POINTER, as a mouse.
    -no-feature-tabletevent
    # The Direct2D platform plugin is not wanted; turning off direct2d itself breaks the link of
    # the Windows plugin in 6.4.2 (its DirectWrite font database is then left out).
    -no-feature-direct2d1_1
)

key=$({
    echo "$debian_version"
    printf '%s\n' "${configure_options[@]}"
    cat "$toolchain"
    if [ -d "$patches" ]; then
        find "$patches" -name '*.patch' -print0 | sort -z | xargs -0r cat
    fi
} | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/lunetra
kit=$cache/qt-$qt_version-x86_64-w64-mingw32-$key
stamp=$kit/lunetra-kit.txt

if [ "${1:-}" = "--path" ]; then
    echo "$kit"
    exit 0
fi

mkdir -p "$cache"
# Two builds at once (make windows beside make test-windows) would trample each other's folders.
exec 9>"$cache/kit.lock"
flock 9
if [ -f "$stamp" ]; then
    echo "$kit"
    exit 0
fi

log "building Qt $debian_version for Windows into $kit (once per machine)"
start=$(date +%s)
work=$kit.build
rm -rf "$kit" "$work"
# shellcheck source=tools/debian-source.sh
. tools/debian-source.sh
debian_source qt6-base "$debian_version" "$work/apt" "$work/qtbase"
if [ -d "$patches" ]; then
    find "$patches" -name '*.patch' | sort | while read -r p; do
        log "applying $(basename "$p")"
        patch -d "$work/qtbase" -p1 --forward --batch <"$p" >&2
    done
fi

# The kit's qt.toolchain.cmake loads the original toolchain file by its absolute path: keep it
# in the kit, so that the kit does not depend on this checkout.
mkdir -p "$kit/toolchain"
cp "$toolchain" "$kit/toolchain/mingw-w64.cmake"

# Qt's build prints thousands of warnings about its own code: the whole log goes to a file, and
# only every hundredth step, and on a failure the end of the log, to the terminal.
mkdir -p "$work/build"
if ! (
    cd "$work/build"
    "$work/qtbase/configure" -prefix "$kit" "${configure_options[@]}" -qt-host-path /usr -- \
        -G Ninja -DCMAKE_TOOLCHAIN_FILE="$kit/toolchain/mingw-w64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR="$host_libs/cmake"
    cmake --build . --parallel "$jobs"
    cmake --install . --strip
) </dev/null 2>&1 | tee "$work/build.log" |
    awk '/^\[[0-9]+\/[0-9]+\]/ {
        split(substr($1, 2), n, "/")
        if (n[1] % 100 == 0) { print; fflush() } }' >&2
then
    tail -n 60 "$work/build.log" >&2
    log "the Qt build failed; its log is $work/build.log"
    exit 1
fi

wall=$(($(date +%s) - start))
# CPU time of every process the build waited for (compilers, linkers), from bash's `times`, which
# must run in this shell, not in a subshell of its own.
times >"$work/times"
cpu=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] }
    printf "%d", t }' "$work/times")
{
    echo "Qt $debian_version for x86_64-w64-mingw32, built $(date -u +%Y-%m-%dT%H:%MZ)"
    echo "build: ${wall} s wall, ${cpu} s CPU, $jobs jobs on $(nproc) cores"
    echo "configure options: ${configure_options[*]}"
    if [ -d "$patches" ]; then
        echo "patches: $(find "$patches" -name '*.patch' -printf '%f ' | sort)"
    fi
} >"$stamp.new"
mv "$stamp.new" "$stamp"
rm -rf "$work"
log "built in $((wall / 60)) min $((wall % 60)) s, $((cpu / 60)) CPU-minutes," \
    "$(du -sh "$kit" | cut -f1)"
echo "$kit"
