#!/usr/bin/env bash
# Unpacks the portable zip, as a user would, and starts its Lunetra.exe under wine on a private
# X server: the window must appear and be painted, close with Alt+F4, and leave its Settings.ini
# beside Lunetra.exe. Keeps a screenshot in build/windows/smoke/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/windows
here=$PWD/tools
. "$here/windows-wine.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")
zip=$build/Lunetra-$version-windows-x64.zip
work=$build/smoke
rm -rf "$work"
mkdir -p "$work"
trap x_stop EXIT

wine_prefix "$build/wineprefix"
# Under C:, with a blank in the path, as a user's folders often are.
place=$WINEPREFIX/drive_c/lunetra-smoke
rm -rf "$place"
unzip -q "$zip" -d "$place"
lunetra_sample "$place/Photos here" 'C:\lunetra-smoke\Photos here' >"$place/Lunetra/Settings.ini"

x_start "$work"
lunetra_show 'C:\lunetra-smoke\Lunetra\Lunetra.exe' "Lunetra v$version" "$work/window.png" \
    "$work/lunetra.log"
wine_wait

# Written back on closing, beside the program, with CR LF between lines.
settings=$place/Lunetra/Settings.ini
if ! grep -q '^CheckAlsoCopy=0' "$settings" || grep -q $'[^\r]$' <(head -n -1 "$settings"); then
    echo "windows-smoke: Settings.ini was not written back beside Lunetra.exe as expected:" >&2
    cat -A "$settings" >&2
    exit 1
fi
echo "windows-smoke: Lunetra.exe from the zip showed its window and wrote Settings.ini" \
    "beside itself"
