#!/usr/bin/env bash
# Unpacks the portable zip, as a user would, and starts its Lunetra.exe under wine on a private
# X server: --help, --version and a wrong option are answered on cmd.exe's console; the window
# must appear and be painted, close with Alt+F4, and leave its Settings.ini beside Lunetra.exe,
# also where an installed copy keeps its own in the user's folder. Keeps a screenshot in
# build/windows/smoke/window.png.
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
# The command line answered on the console it was typed in, as in cmd.exe: a terminal of its own
# (script), on which wine gives cmd.exe a console; the exit codes reach cmd.exe.
console() {
    timeout 60 script -qc "$wine cmd /c '$1'" /dev/null </dev/null | tr -d '\r' |
        sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g'
}
for check in \
    "Lunetra.exe --version && echo ended 0 => Lunetra $version" \
    "Lunetra.exe --help && echo ended 0 => Usage: lunetra [options] [PATH]" \
    "Lunetra.exe --bogus || echo ended %errorlevel% => lunetra: Unknown option '--bogus'. (see lunetra --help)"; do
    command=${check%% => *} expected=${check#* => }
    said=$(cd "$place/Lunetra" && WINEDEBUG=-all console "$command")
    code=$([[ $command == *"||"* ]] && echo 2 || echo 0)
    if [[ $said != *"$expected"* ]] || [[ $said != *"ended $code"* ]]; then
        echo "windows-smoke: '$command' in cmd.exe said: $said" >&2
        exit 1
    fi
done
echo "windows-smoke: --version, --help and an unknown option answered on cmd.exe's console," \
    "with their exit codes"
wine_wait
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

# Unpacked where an installed Lunetra has kept its settings in the user's folder, a first start
# makes its own Settings.ini beside itself (asking for the headshot folder) and leaves the
# installed copy's alone.
rm "$settings"
own=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Lunetra/Settings.ini
mkdir -p "$(dirname "$own")"
printf '[Main]\r\nHeadshotFolder=C:\\Installed\\Headshots' >"$own"
cp "$own" "$work/own-before.ini"
trap 'rm -f "$own"; x_stop' EXIT
log=$work/lunetra-portable.log
LUNETRA_REPORT_READY=1 wine_run 180 'C:\lunetra-smoke\Lunetra\Lunetra.exe' >"$log" 2>&1 &
pid=$!
faults=0
wait_for 60 "the folder picker" x_answer "Select Folder" type --delay 8 \
    'C:\lunetra-smoke\Photos here\Headshots' || {
    echo "windows-smoke: the portable copy did not ask for its headshot folder" >&2
    faults=1
}
xdotool key --clearmodifiers Return
wait_for 60 "the window to be painted" grep -q '^lunetra: ready' "$log" || true
# The window shows while start-up looks at its folders, and the picker comes over it: closing
# waits until the picker has gone, as a window under a modal dialog takes no Alt+F4.
picker_gone() { ! x_window "Select Folder"; }
wait_for 60 "the folder picker to close" picker_gone || faults=1
# Start-up stores AskOnDelete once the picker's answer is in: from then on the window is no
# longer under it.
wait_for 60 "start-up to store AskOnDelete" grep -q '^AskOnDelete=' "$settings" || faults=1
window=$(x_window "Lunetra v$version") &&
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
# What was on the screen when it did not end, for the message below.
sleep 5
if kill -0 "$pid" 2>/dev/null; then
    import -window root "$work/portable-not-ended.png" 2>/dev/null || true
    shown=$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|')
    echo "windows-smoke: 5 s after Alt+F4 the portable copy still ran; windows: $shown" \
        "(screenshot: $work/portable-not-ended.png)" >&2
fi
code=0
wait "$pid" || code=$?
wine_wait
if [ "$faults" -ne 0 ] || [ "$code" -ne 0 ] ||
    ! grep -qF 'HeadshotFolder=C:\lunetra-smoke\Photos here\Headshots' "$settings" ||
    ! cmp -s "$own" "$work/own-before.ini"; then
    echo "windows-smoke: beside another copy's settings in the user's folder, the portable copy" \
        "did not keep its own (code $code): beside it: $(cat -A "$settings" 2>&1);" \
        "the user's: $(cat -A "$own")" >&2
    exit 1
fi
rm -f "$own"
echo "windows-smoke: where an installed copy keeps its settings in the user's folder, the" \
    "portable copy made and kept its own beside itself"
