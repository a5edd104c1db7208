#!/usr/bin/env bash
# The end-to-end scenario of tests/e2e/run_e2e.py on Windows: the program folder's Lunetra.exe
# under wine on a private X server with the Windows platform plugin, driven by xdotool: the
# folder picker answered by typing, a pair shown, a headshot replaced, a photo deleted with the
# Delete key, identical photos removed, the editor started, Settings.ini checked byte for byte
# in the ANSI code page, and the window at 100 % and 200 %. Screenshots in build/windows/e2e.
# Needs make test-windows's builds: the program folder, and the photo maker and stand-in program
# of the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/windows
. tools/windows-wine.sh

LUNETRA_WINEDEBUG=-all wine_prefix "$build/wineprefix"
# The photo maker runs where it was built, with the kit's DLLs.
wine_test_environment "$(bash tools/windows-kit.sh --path)"
rm -rf "$build/e2e"
python3 tests/e2e/run_e2e.py --wine "$WINEPREFIX" --program "$build/Lunetra" \
    --photos "$build/tests/tools/lunetra_demo_photos.exe" \
    --stand-in "$build/tests/tests/lunetra_stand_in.exe" --out "$build/e2e"
