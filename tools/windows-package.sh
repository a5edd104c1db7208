#!/usr/bin/env bash
# Packs the Windows program folder (made by tools/windows-build.sh) two ways, into build/windows:
#   Lunetra-VERSION-windows-x64.zip   the portable folder: unpack anywhere, start Lunetra.exe
#                                     (Settings.ini is then written beside it)
#   Lunetra-VERSION-setup.exe         the installer, for all users or for one, with an
#                                     uninstaller
#   Lunetra-VERSION-x64.msi           the MSI, per machine, for deployment to many computers
# Everything is signed when a certificate is given (tools/windows-sign.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
folder=$build/Lunetra

# Only what the build put there: a Settings.ini left by a trial run must not ship.
bash tools/windows-check-folder.sh "$folder"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
publisher=$(sed -n 's/^set(LUNETRA_PUBLISHER "\(.*\)")$/\1/p' cmake/WindowsProgram.cmake)

# The program and its DLLs first, so that the zip, the installer and the MSI carry them signed.
mapfile -t binaries < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
bash tools/windows-sign.sh "${binaries[@]}"

zip=$build/Lunetra-$version-windows-x64.zip
rm -f "$zip"
(cd "$build" && zip -q -r -9 -X "$zip" Lunetra)

# The installer's file lists: one File line per file, and the matching Delete lines, the
# deepest folders removed first.
work=$build/installer
rm -rf "$work"
mkdir -p "$work"
(
    cd "$folder"
    find . -type d -printf '%P\n' | sort | while read -r dir; do
        echo "SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\""
        find "./$dir" -mindepth 1 -maxdepth 1 -type f -printf '%P\n' | sort | while read -r file; do
            echo "File \"$folder/${dir:+$dir/}$file\""
        done
    done >"$work/install-files.nsh"
    find . -type f -printf '%P\n' | sort | while read -r file; do
        echo "Delete \"\$INSTDIR\\${file//\//\\}\""
    done >"$work/uninstall-files.nsh"
    find . -mindepth 1 -type d -printf '%P\n' | sort -r | while read -r dir; do
        echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done >>"$work/uninstall-files.nsh"
)
setup=$build/Lunetra-$version-setup.exe
makensis -V2 -NOCD \
    -DVERSION="$version" -DVERSION4="$major.$minor.$patch.0" -DPUBLISHER="$publisher" \
    -DICON="$build/program/app/windows/lunetra.ico" -DOUTFILE="$setup" \
    -DLICENCE="$folder/licenses/Lunetra.txt" \
    -DSIZE_KB="$(du -sk "$folder" | cut -f1)" \
    -DINSTALL_FILES="$work/install-files.nsh" -DUNINSTALL_FILES="$work/uninstall-files.nsh" \
    packaging/windows/lunetra.nsi
msi=$build/Lunetra-$version-x64.msi
bash tools/windows-msi.sh "$folder" "$version" "$build/program/app/windows/lunetra.ico" "$msi"
bash tools/windows-sign.sh "$setup" "$msi"

echo "windows-package: $(basename "$zip") $(du -h "$zip" | cut -f1)," \
    "$(basename "$setup") $(du -h "$setup" | cut -f1), $(basename "$msi") $(du -h "$msi" | cut -f1)" \
    "(the folder: $(du -sh "$folder" | cut -f1))"
