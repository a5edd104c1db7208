#!/usr/bin/env bash
# What an installed Lunetra is made of, checked from a real install and a real package of the
# build in $1: the files in their places, the desktop entry and AppStream file valid, the Debian
# package free of lintian errors and depending on what the program links.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
id=org.lunetra.Lunetra
share=$work/root/usr/share
for file in usr/bin/lunetra usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/icons/hicolor/48x48/apps/$id.png usr/share/icons/hicolor/256x256/apps/$id.png \
    usr/share/man/man1/lunetra.1.gz usr/share/doc/lunetra/copyright; do
    [ -f "$work/root/$file" ] || { echo "not installed: /$file"; exit 1; }
done
desktop-file-validate "$share/applications/$id.desktop"
grep -qx 'Exec=lunetra %f' "$share/applications/$id.desktop"
grep -qx 'MimeType=image/jpeg;' "$share/applications/$id.desktop"
appstreamcli validate --no-net --explain "$share/metainfo/$id.metainfo.xml"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
deb=$(ls "$work"/package/lunetra_*_amd64.deb)
# Only lintian's errors fail the package (it also warns that it runs as root where tests do).
if ! report=$(lintian --fail-on error "$deb" 2>&1); then
    echo "$report"
    echo "lintian found errors in $deb"
    exit 1
fi
grep -v 'running with root privileges' <<<"$report" || true
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library"; exit 1; }
done
echo "installed, validated and packaged: $(basename "$deb")"
