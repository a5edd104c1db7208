#!/usr/bin/env bash
# Runs the installer silently under wine in a new prefix and checks, by what is on disk, that it
# installed the program folder into Program Files with a Start-menu shortcut and an entry in the
# list of installed programs; starts the installed Lunetra.exe; then runs the uninstaller
# silently and checks that all it installed is gone and the user's Settings.ini is not.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/windows
. tools/windows-wine.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")
setup=$build/Lunetra-$version-setup.exe
folder=$build/Lunetra
work=$build/installer-test
faults=0
fault() { echo "windows-test-installer: $*" >&2; faults=$((faults + 1)); }
trap x_stop EXIT

rm -rf "$work"
mkdir -p "$work"
wine_prefix "$work/prefix"
installed="$WINEPREFIX/drive_c/Program Files/Lunetra"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lunetra.lnk"
key='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lunetra]'

# The registry as wine keeps it on disk: the values under KEY in system.reg, one a line.
registry_values() {
    # ENVIRON, not -v: awk would read the backslashes in -v as escapes.
    KEY=$key awk '
        index($0, ENVIRON["KEY"]) == 1 { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && /^"/ { print }' "$WINEPREFIX/system.reg"
}

# On a desktop, as a user runs it: without a display wine's shell does not start.
x_start "$work"

# A silent installation returns 0 even when nothing was installed (a 32-bit installer under a
# 64-bit wine does that), so only the files tell.
wine_run 300 "$setup" /S
wine_wait
if [ ! -f "$installed/Lunetra.exe" ]; then
    fault "the installer put no Lunetra.exe in $installed"
else
    while read -r file; do
        cmp -s "$folder/$file" "$installed/$file" || fault "$file was not installed as built"
    done < <(cd "$folder" && find . -type f -printf '%P\n')
    extra=$(cd "$installed" && find . -type f ! -name Uninstall.exe -printf '%P\n' |
        while read -r file; do [ -f "$folder/$file" ] || echo "$file"; done)
    [ -z "$extra" ] || fault "the installer put files that are not in the program folder: $extra"
    [ -f "$installed/Uninstall.exe" ] || fault "no Uninstall.exe in $installed"
fi
[ -f "$shortcut" ] || fault "no Start-menu shortcut at $shortcut"
values=$(registry_values)
for expected in \
    '"DisplayName"="Lunetra"' \
    "\"DisplayVersion\"=\"$version\"" \
    '"Publisher"="' \
    '"DisplayIcon"="C:\\Program Files\\Lunetra\\Lunetra.exe,0"' \
    '"UninstallString"="\"C:\\Program Files\\Lunetra\\Uninstall.exe\""' \
    '"QuietUninstallString"="\"C:\\Program Files\\Lunetra\\Uninstall.exe\" /S"' \
    '"EstimatedSize"=dword:'; do
    grep -qF -- "$expected" <<<"$values" || fault "the uninstall entry lacks $expected"
done
if [ "$faults" -gt 0 ]; then
    echo "the uninstall entry as installed:" >&2
    echo "$values" >&2
    exit 1
fi
echo "windows-test-installer: installed $(find "$installed" -type f | wc -l) files" \
    "($(du -sh "$installed" | cut -f1)), the shortcut and the uninstall entry"

# Started from where it was installed, as on Windows, where a user may not write under Program
# Files: the folder takes no new file (immutable, which stops root too; without write
# permission otherwise). Lunetra says once that the settings are kept in the user's folder,
# asks for the headshot folder, and keeps Settings.ini in %LOCALAPPDATA%\Lunetra.
own="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Lunetra/Settings.ini"
mkdir -p "$WINEPREFIX/drive_c/Photos/Headshots"
locked=
unlock() {
    case $locked in
        chattr) chattr -i "$installed" 2>/dev/null || true ;;
        chmod) chmod u+w "$installed" 2>/dev/null || true ;;
    esac
}
trap 'unlock; x_stop' EXIT
if chattr +i "$installed" 2>/dev/null; then
    locked=chattr
elif [ "$(id -u)" -ne 0 ] && chmod a-w "$installed"; then
    locked=chmod
fi
if [ -z "$locked" ]; then
    echo "windows-test-installer: SKIPPED the settings in the user's folder: neither chattr nor" \
        "the permissions can keep root from writing into the program folder here"
else
    log=$work/lunetra-user-settings.log
    LUNETRA_REPORT_READY=1 wine_run 180 'C:\Program Files\Lunetra\Lunetra.exe' >"$log" 2>&1 &
    pid=$!
    answered() {
        local window
        window=$(x_window "$1") || return 1
        xdotool windowactivate --sync "$window" && shift && xdotool "$@"
    }
    # The message is answered again while it stays: a key sent in the moment the window manager
    # hands it the focus can reach the window that had it before.
    answered_and_gone() {
        answered "$@" || return 1
        sleep 1
        ! x_window "$1"
    }
    wait_for 120 "the message about the settings' place to be answered" answered_and_gone \
        Lunetra key --clearmodifiers Return || fault "Lunetra did not say where the settings go"
    wait_for 60 "the folder picker" answered "Select Folder" type --delay 8 'C:\Photos\Headshots' || {
        import -window root "$work/no-picker.png" 2>/dev/null || true
        fault "Lunetra did not ask for the headshot folder; the windows shown:" \
            "$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|')" \
            "(screenshot: $work/no-picker.png)"
    }
    xdotool key --clearmodifiers Return
    wait_for 60 "the window to be painted" grep -q '^lunetra: ready' "$log" || true
    window=$(x_window "Lunetra v$version") || true
    [ -n "$window" ] && xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    code=0
    wait "$pid" || code=$?
    wine_wait
    unlock
    [ "$code" -eq 0 ] || fault "the installed Lunetra.exe ended with code $code: $(cat "$log")"
    [ ! -e "$installed/Settings.ini" ] || fault "Settings.ini was made in the program folder"
    printf '%s\r\n' '[Main]' 'HeadshotFolder=C:\Photos\Headshots' AskOnDelete=-1 \
        NoResizeImageLeft=0 NoResizeImageRight=0 LastFolder= >"$work/expected.ini"
    printf 'CheckAlsoCopy=0' >>"$work/expected.ini"
    cmp -s "$work/expected.ini" "$own" ||
        fault "the settings are not in $own as expected: $(cat -A "$own" 2>&1)"
    [ "$faults" -eq 0 ] || exit 1
    echo "windows-test-installer: under a program folder that takes no new file, the settings" \
        "went to %LOCALAPPDATA%\\Lunetra\\Settings.ini"
fi

# Where the program folder is writable (as it is under wine), the settings go beside
# Lunetra.exe, as the user's own file that the uninstaller must leave.
lunetra_sample "$WINEPREFIX/drive_c/Photos" 'C:\Photos' >"$installed/Settings.ini"
lunetra_show 'C:\Program Files\Lunetra\Lunetra.exe' "Lunetra v$version" "$work/window.png" \
    "$work/lunetra.log"
wine_wait
echo "windows-test-installer: the installed Lunetra.exe showed its window"

# The uninstaller copies itself to %TEMP% and runs from there, so that it can delete itself:
# the first process returns at once, and only the wine server knows when the copy is done.
wine_run 120 "$installed/Uninstall.exe" /S
wine_wait
while read -r file; do
    [ ! -e "$installed/$file" ] || fault "the uninstaller left $file"
done < <(cd "$folder" && find . -type f -printf '%P\n')
[ ! -e "$installed/Uninstall.exe" ] || fault "the uninstaller left Uninstall.exe"
[ -z "$(cd "$installed" && find . -mindepth 1 -type d)" ] || fault "the uninstaller left folders"
[ ! -e "$shortcut" ] || fault "the uninstaller left the Start-menu shortcut"
[ -z "$(registry_values)" ] || fault "the uninstaller left the uninstall entry"
grep -q '^CheckAlsoCopy=0' "$installed/Settings.ini" 2>/dev/null ||
    fault "the uninstaller removed the user's Settings.ini"
[ -z "$locked" ] || [ -f "$own" ] || fault "the uninstaller removed the settings in $own"
[ "$faults" -eq 0 ] || exit 1
echo "windows-test-installer: the uninstaller removed all it installed and left the settings"
