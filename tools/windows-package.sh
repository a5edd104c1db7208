#!/usr/bin/env bash
# Packs the Windows program folder (made by tools/windows-build.sh) three ways, into build/windows:
#   Lunetra-VERSION-windows-x64.zip   the portable folder: unpack anywhere, start Lunetra.exe
#                                     (Settings.ini is then written beside it)
#   Lunetra-VERSION-setup.exe         the installer, for all users or for one, with an
#                                     uninstaller
#   Lunetra-VERSION-x64.msi           the MSI, per machine, for deployment to many computers
# Everything is signed when a certificate is given (tools/windows-sign.sh): the program folder's
# files as they are installed, then the installer and the MSI.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
folder=$build/Lunetra

# Only what the build put there: a Settings.ini left by a trial run must not ship.
bash tools/windows-check-folder.sh "$folder"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")

# The zip and the installer by CPack, from the program folder as installed (and signed already,
# when a certificate is given).
zip=$build/Lunetra-$version-windows-x64.zip
setup=$build/Lunetra-$version-setup.exe
rm -rf "$zip" "$setup" "$build/cpack"
(cd "$build/program" && cpack -G "ZIP;NSIS" -B "$build/cpack" -D CPACK_INSTALL_CMAKE_PROJECTS= \
    -D "CPACK_INSTALLED_DIRECTORIES=$folder;." >"$build/cpack.log") ||
    { cat "$build/cpack.log" >&2; exit 1; }
mv "$build/cpack/Lunetra.zip" "$zip"
mv "$build/cpack/Lunetra.exe" "$setup"
msi=$build/Lunetra-$version-x64.msi
bash tools/windows-msi.sh "$folder" "$version" "$build/program/app/windows/lunetra.ico" "$msi"
bash tools/windows-sign.sh "$setup" "$msi"

echo "windows-package: $(basename "$zip") $(du -h "$zip" | cut -f1)," \
    "$(basename "$setup") $(du -h "$setup" | cut -f1), $(basename "$msi") $(du -h "$msi" | cut -f1)" \
    "(the folder: $(du -sh "$folder" | cut -f1))"
