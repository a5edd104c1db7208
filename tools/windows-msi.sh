#!/usr/bin/env bash
# Makes the MSI of the Windows program folder with Debian's wixl, for deployment to many
# computers (Group Policy, Intune): per machine, silent with `msiexec /i FILE /qn`, removed with
# `msiexec /x FILE /qn`, and replacing an older version, as packaging/windows/lunetra.wxs says.
#
#   tools/windows-msi.sh FOLDER VERSION ICON OUTPUT
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath "$1") version=$2 icon=$(realpath "$3") output=$(realpath -m "$4")
wxs=$PWD/packaging/windows/lunetra.wxs
publisher=$(sed -n 's/^set(LUNETRA_PUBLISHER "\(.*\)")$/\1/p' cmake/WindowsProgram.cmake)

work=$(dirname "$output")/msi
rm -rf "$work"
mkdir -p "$work"
# Every file of the folder as a component of its own, each keyed by its path, so that the next
# version's components match this one's.
find "$folder" -type f | sort |
    wixl-heat --win64 -p "$folder/" --directory-ref INSTALLDIR --component-group Files \
        --var var.Source >"$work/files.wxs"
# wixl reads sources by paths relative to where it runs, never absolute ones.
ln -s "$folder" "$work/files"
cp "$icon" "$work/lunetra.ico"
(cd "$work" && wixl --arch x64 -D Win64=yes -D Version="$version" -D Publisher="$publisher" \
    -D Icon=lunetra.ico -D Source=files -o "$output" "$wxs" files.wxs)
