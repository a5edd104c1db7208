#!/usr/bin/env bash
# Prints the folder of libjpeg-turbo built for 64-bit Windows (a static library and its headers),
# building it first when this machine has none: the one of the host's libjpeg62-turbo-dev, from
# Debian's source package. The pictures room decodes JPEGs with it directly, as on Linux, to tell
# damaged photos and to stop a decode no longer wanted; Qt's own copy in the kit has no headers.
# Kept beside the Qt kit, keyed by the source version, the options and the toolchain file.
#
#   tools/windows-libjpeg.sh              build it when it is missing; print its folder
#   tools/windows-libjpeg.sh --describe   only print the Debian source version and the options
set -euo pipefail
cd "$(dirname "$0")/.."
toolchain=$PWD/cmake/mingw-w64.cmake
jobs=${JOBS:-$(nproc)}
log() { echo "windows-libjpeg: $*" >&2; }

debian_version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
options=(-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
    -DREQUIRE_SIMD=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
key=$({
    echo "$debian_version"
    printf '%s\n' "${options[@]}"
    cat "$toolchain"
} | sha256sum | cut -c1-12)
if [ "${1:-}" = "--describe" ]; then
    echo "Debian source package libjpeg-turbo $debian_version"
    echo "CMake options: ${options[*]}"
    exit 0
fi
cache=${XDG_CACHE_HOME:-$HOME/.cache}/lunetra
upstream=${debian_version#*:}
prefix=$cache/libjpeg-turbo-${upstream%%-*}-x86_64-w64-mingw32-$key
stamp=$prefix/lunetra-libjpeg.txt

mkdir -p "$cache"
exec 9>"$cache/libjpeg.lock"
flock 9
if [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

log "building libjpeg-turbo $debian_version for Windows into $prefix (once per machine)"
start=$(date +%s)
work=$prefix.build
rm -rf "$prefix" "$work"
# shellcheck source=tools/debian-source.sh
. tools/debian-source.sh
debian_source libjpeg-turbo "$debian_version" "$work/apt" "$work/source"
# Debian's patches are applied by dpkg-source; the library builds as it is.
cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log" 2>&1 ||
    { tail -n 40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "libjpeg-turbo $debian_version for x86_64-w64-mingw32, built in $(($(date +%s) - start)) s" \
    >"$stamp"
rm -rf "$work"
log "built in $(($(date +%s) - start)) s"
echo "$prefix"
