#!/usr/bin/env bash
# Runs the installer and the MSI silently under wine in a new prefix and checks each by what is
# on disk and in the registry:
# - the installer for all users: the program folder in Program Files with its licences, a
#   Start-menu shortcut and an entry in the list of installed programs; the installed Lunetra.exe
#   started with its folder taking no new file (the settings go to the user's folder, silently)
#   and with a writable one (beside itself); a second installation while Lunetra runs stops with
#   code 2 and changes nothing, and once it is closed replaces the first in place; then the
#   uninstaller, which removes all it installed and leaves the settings;
# - the installer for the current user only (/CurrentUser), into the user's own programs folder,
#   with the user's own shortcut and entry, a second one replacing it in place, and its
#   uninstaller;
# - the MSI with msiexec /i /qn: the files, the shortcut, the installed Lunetra.exe started, a
#   newer version replacing it through the upgrade code, and msiexec /x removing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/windows
. tools/windows-wine.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")
setup=$build/Lunetra-$version-setup.exe
msi=$build/Lunetra-$version-x64.msi
folder=$build/Lunetra
work=$build/installer-test
faults=0
fault() { echo "windows-test-installer: $*" >&2; faults=$((faults + 1)); }
say() { echo "windows-test-installer: $*"; }
# Ends the script on the faults found so far, after saying them all.
checkpoint() { [ "$faults" -eq 0 ] || exit 1; }
trap x_stop EXIT

rm -rf "$work"
mkdir -p "$work"
wine_prefix "$work/prefix"
user_folder="$WINEPREFIX/drive_c/users/$(id -un)"
uninstall_key='Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall'

# The registry as wine keeps it on disk (system.reg for HKLM, user.reg for HKCU): the values of
# the key Uninstall\NAME, one a line.
registry_values() {
    local hive=$1 name=$2
    # ENVIRON, not -v: awk would read the backslashes in -v as escapes.
    KEY="[$uninstall_key\\\\$name]" awk '
        index($0, ENVIRON["KEY"]) == 1 { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && /^"/ { print }' "$WINEPREFIX/$hive.reg"
}
# The uninstall entries named "Lunetra" in HIVE, one DisplayVersion a line.
lunetra_entries() {
    KEY="[$uninstall_key\\\\" awk '
        /^\[/ { inside = index($0, ENVIRON["KEY"]) == 1; shown = 0; next }
        inside && $0 == "\"DisplayName\"=\"Lunetra\"" { shown = 1 }
        inside && shown && /^"DisplayVersion"=/ { print; shown = 0 }' "$WINEPREFIX/$1.reg"
}

# installed_as_built FOLDER: every file of the program folder is in FOLDER as built, and nothing
# else but the uninstaller.
installed_as_built() {
    local installed=$1 extra
    if [ ! -f "$installed/Lunetra.exe" ]; then
        fault "no Lunetra.exe in $installed"
        return
    fi
    while read -r file; do
        cmp -s "$folder/$file" "$installed/$file" || fault "$file was not installed as built"
    done < <(cd "$folder" && find . -type f -printf '%P\n')
    extra=$(cd "$installed" && find . -type f ! -name Uninstall.exe ! -name Settings.ini \
        -printf '%P\n' | while read -r file; do [ -f "$folder/$file" ] || echo "$file"; done)
    [ -z "$extra" ] || fault "files in $installed that are not in the program folder: $extra"
}

# removed FOLDER SHORTCUT: nothing of what was installed is left, but the settings.
removed() {
    local installed=$1 shortcut=$2
    while read -r file; do
        [ ! -e "$installed/$file" ] || fault "the uninstall left $file"
    done < <(cd "$folder" && find . -type f -printf '%P\n')
    [ ! -e "$installed/Uninstall.exe" ] || fault "the uninstall left Uninstall.exe"
    [ -z "$(cd "$installed" 2>/dev/null && find . -mindepth 1 -type d)" ] ||
        fault "the uninstall left folders in $installed"
    [ ! -e "$shortcut" ] || fault "the uninstall left the Start-menu shortcut $shortcut"
}

# reinstalled FOLDER HIVE ARGUMENTS...: the installer run again over the installation in FOLDER
# (whose Qt6Core.dll the caller dated 2001) replaces it in place: the files as built, one entry
# in the list of programs, and the user's Settings.ini kept.
reinstalled() {
    local installed=$1 hive=$2
    shift 2
    wine_run 300 "$setup" "$@"
    wine_wait
    installed_as_built "$installed"
    [ "$(stat -c %Y "$installed/Qt6Core.dll")" != "$(date -d '2001-01-01' +%s)" ] ||
        fault "the second installation ($*) did not replace Qt6Core.dll"
    [ "$(lunetra_entries "$hive" | wc -l)" -eq 1 ] ||
        fault "after a second installation ($*) the list of programs holds:" \
            "$(lunetra_entries "$hive")"
    grep -q '^HeadshotFolder=' "$installed/Settings.ini" 2>/dev/null ||
        fault "the second installation ($*) removed the user's Settings.ini"
    checkpoint
}

# The command of an uninstall entry's QuietUninstallString, run as Windows would.
quiet_uninstall() {
    local hive=$1 command
    command=$(registry_values "$hive" Lunetra | sed -n 's/^"QuietUninstallString"="\(.*\)"$/\1/p' |
        sed 's/\\"/"/g; s/\\\\/\\/g')
    [ -n "$command" ] || { fault "no QuietUninstallString in $hive.reg"; return 1; }
    # The uninstaller copies itself to %TEMP% and runs from there, so that it can delete itself:
    # the first process returns at once, and only the wine server knows when the copy is done.
    eval "wine_run 120 $command"
    wine_wait
}

# On a desktop, as a user runs it: without a display wine's shell does not start.
x_start "$work"

# --- The installer, for all users. A silent installation returns 0 even when nothing was
# installed (a 32-bit installer under a 64-bit wine does that), so only the files tell.
installed="$WINEPREFIX/drive_c/Program Files/Lunetra"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lunetra.lnk"
wine_run 300 "$setup" /S
wine_wait
installed_as_built "$installed"
[ -f "$installed/Uninstall.exe" ] || fault "no Uninstall.exe in $installed"
[ -f "$shortcut" ] || fault "no Start-menu shortcut at $shortcut"
values=$(registry_values system Lunetra)
for expected in \
    '"DisplayName"="Lunetra"' \
    "\"DisplayVersion\"=\"$version\"" \
    '"Publisher"="' \
    '"DisplayIcon"="C:\\Program Files\\Lunetra\\Lunetra.exe,0"' \
    '"InstallLocation"="C:\\Program Files\\Lunetra"' \
    '"UninstallString"="\"C:\\Program Files\\Lunetra\\Uninstall.exe\" /AllUsers"' \
    '"QuietUninstallString"="\"C:\\Program Files\\Lunetra\\Uninstall.exe\" /AllUsers /S"' \
    '"EstimatedSize"=dword:'; do
    grep -qF -- "$expected" <<<"$values" || fault "the uninstall entry lacks $expected"
done
[ -z "$(registry_values user Lunetra)" ] || fault "an installation for all users wrote to HKCU"
if [ "$faults" -gt 0 ]; then
    echo "the uninstall entry as installed:" >&2
    echo "$values" >&2
    exit 1
fi
say "installed $(find "$installed" -type f | wc -l) files ($(du -sh "$installed" | cut -f1))," \
    "the licences among them, the shortcut and the uninstall entry, for all users"

# Started from where it was installed, as on Windows, where a user may not write under Program
# Files: the folder takes no new file (immutable, which stops root too; without write
# permission otherwise). Lunetra asks for the headshot folder and keeps Settings.ini in
# %LOCALAPPDATA%\Lunetra, saying nothing about it: for an installed program that is the rule.
own="$user_folder/AppData/Local/Lunetra/Settings.ini"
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
    say "SKIPPED the settings in the user's folder: neither chattr nor the permissions can keep" \
        "root from writing into the program folder here"
else
    log=$work/lunetra-user-settings.log
    LUNETRA_REPORT_READY=1 wine_run 180 'C:\Program Files\Lunetra\Lunetra.exe' >"$log" 2>&1 &
    pid=$!
    wait_for 60 "the folder picker" x_answer "Select Folder" type --delay 8 'C:\Photos\Headshots' || {
        import -window root "$work/no-picker.png" 2>/dev/null || true
        fault "Lunetra did not ask for the headshot folder at once; the windows shown:" \
            "$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|')" \
            "(screenshot: $work/no-picker.png)"
    }
    xdotool key --clearmodifiers Return
    wait_for 60 "the window to be painted" grep -q '^lunetra: ready' "$log" || true
    # The picker comes over the window, which takes no Alt+F4 until it has gone.
    picker_gone() { ! x_window "Select Folder"; }
    wait_for 60 "the folder picker to close" picker_gone ||
        fault "the folder picker was still open 60 s after it was answered"
    # Start-up stores AskOnDelete once the picker's answer is in: from then on the window is
    # no longer under it.
    wait_for 60 "start-up to store AskOnDelete" grep -q '^AskOnDelete=' "$own" ||
        fault "start-up did not store AskOnDelete in $own after the folder was chosen"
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
    checkpoint
    say "under a program folder that takes no new file, the settings went to" \
        "%LOCALAPPDATA%\\Lunetra\\Settings.ini without a word"
fi

# Where the program folder is writable (as it is under wine), the settings go beside
# Lunetra.exe, as the user's own file that the uninstaller must leave.
lunetra_sample "$WINEPREFIX/drive_c/Photos" 'C:\Photos' >"$installed/Settings.ini"
lunetra_show 'C:\Program Files\Lunetra\Lunetra.exe' "Lunetra v$version" "$work/window.png" \
    "$work/lunetra.log"
wine_wait
say "the installed Lunetra.exe showed its window"

# A second installation while Lunetra runs: the silent installer waits a while for it to end,
# then stops with code 2, the program untouched; once Lunetra is closed it installs in place.
log=$work/lunetra-running.log
LUNETRA_REPORT_READY=1 wine_run 180 'C:\Program Files\Lunetra\Lunetra.exe' >"$log" 2>&1 &
pid=$!
wait_for 120 "the installed Lunetra to be painted" grep -q '^lunetra: ready' "$log" ||
    fault "the installed Lunetra did not start: $(cat "$log")"
touch -d '2001-01-01' "$installed/Qt6Core.dll"
code=0
wine_run 120 "$setup" /S || code=$?
[ "$code" -eq 2 ] || fault "the installer ended with code $code beside a running Lunetra, not 2"
[ "$(stat -c %Y "$installed/Qt6Core.dll")" = "$(date -d '2001-01-01' +%s)" ] ||
    fault "the installer changed the program folder while Lunetra was running"
window=$(x_window "Lunetra v$version") && xdotool windowactivate --sync "$window" \
    key --clearmodifiers alt+F4
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fault "Lunetra ended with code $code after the installer had stopped"
wine_wait
checkpoint
reinstalled "$installed" system /S
say "beside a running Lunetra the installer stopped with code 2 and changed nothing;" \
    "then it replaced the installed copy in place, the settings kept"

quiet_uninstall system
removed "$installed" "$shortcut"
[ -z "$(registry_values system Lunetra)" ] || fault "the uninstaller left the uninstall entry"
grep -q '^CheckAlsoCopy=0' "$installed/Settings.ini" 2>/dev/null ||
    fault "the uninstaller removed the user's Settings.ini"
[ -z "$locked" ] || [ -f "$own" ] || fault "the uninstaller removed the settings in $own"
checkpoint
say "the uninstaller removed all it installed and left the settings"

# --- The installer for the current user only: into the user's own programs folder, with the
# user's own shortcut and entry (HKCU), which need no administrator.
mine="$user_folder/AppData/Local/Programs/Lunetra"
my_shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lunetra.lnk"
wine_run 300 "$setup" /S /CurrentUser
wine_wait
installed_as_built "$mine"
[ -f "$my_shortcut" ] || fault "no Start-menu shortcut of the user's own at $my_shortcut"
values=$(registry_values user Lunetra)
grep -qF '"InstallLocation"="C:\\users\\' <<<"$values" ||
    fault "no uninstall entry of the user's own: $values"
grep -qF '/CurrentUser /S"' <<<"$values" || fault "the entry does not uninstall for the user"
[ -z "$(registry_values system Lunetra)" ] || fault "an installation for one user wrote to HKLM"
checkpoint
# A second one for the user goes where the first went and replaces it, the settings kept.
lunetra_sample "$WINEPREFIX/drive_c/Photos" 'C:\Photos' >"$mine/Settings.ini"
touch -d '2001-01-01' "$mine/Qt6Core.dll"
reinstalled "$mine" user /S /CurrentUser
quiet_uninstall user
removed "$mine" "$my_shortcut"
[ -z "$(registry_values user Lunetra)" ] || fault "the uninstaller left the user's entry"
checkpoint
say "for the current user: installed into %LOCALAPPDATA%\\Programs\\Lunetra with the user's" \
    "own shortcut and entry, replaced in place by a second installation, and removed"

# --- The MSI, per machine, as a deployment tool runs it.
windows_path() { "$wine" winepath -w "$1" 2>/dev/null; }
wine_run 300 msiexec /i "$(windows_path "$msi")" /qn ||
    fault "msiexec /i ended with code $?"
wine_wait
installed_as_built "$installed"
# Windows Installer puts ProgramMenuFolder in the Start menu of all users when ALLUSERS is 1;
# wine's msiexec keeps it the user's own, which is taken here for what it is.
msi_shortcut=$shortcut
if [ ! -f "$shortcut" ] && [ -f "$my_shortcut" ]; then
    msi_shortcut=$my_shortcut
    say "the MSI's shortcut is in the user's Start menu: wine's msiexec puts it there"
fi
[ -f "$msi_shortcut" ] || fault "the MSI made no Start-menu shortcut at $shortcut"
[ "$(lunetra_entries system)" = "\"DisplayVersion\"=\"$version\"" ] ||
    fault "after the MSI the list of programs holds: $(lunetra_entries system)"
checkpoint
lunetra_show 'C:\Program Files\Lunetra\Lunetra.exe' "Lunetra v$version" "$work/msi-window.png" \
    "$work/lunetra-msi.log"
wine_wait
# A newer version, made from the same folder, replaces it: one entry, the new version.
newer=$work/Lunetra-99.0.0-x64.msi
bash tools/windows-msi.sh "$folder" 99.0.0 "$build/program/app/windows/lunetra.ico" "$newer"
wine_run 300 msiexec /i "$(windows_path "$newer")" /qn || fault "msiexec /i (newer) ended with $?"
wine_wait
[ "$(lunetra_entries system)" = '"DisplayVersion"="99.0.0"' ] ||
    fault "the newer MSI did not replace the older: the list of programs holds" \
        "$(lunetra_entries system | paste -sd ' ')"
installed_as_built "$installed"
wine_run 300 msiexec /x "$(windows_path "$newer")" /qn || fault "msiexec /x ended with code $?"
wine_wait
removed "$installed" "$msi_shortcut"
[ -z "$(lunetra_entries system)" ] || fault "msiexec /x left the uninstall entry"
checkpoint
say "the MSI installed silently, Lunetra.exe started, a newer MSI replaced it, and" \
    "msiexec /x removed it"
