# Sourced by the Windows scripts: wine in a private prefix, a private X server, and bounded waits.
# Every wine call goes through wine_run, with a time limit: a Windows program that waits for
# something that never comes (a display, a dialog) would otherwise hang the build.

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")

# wine_prefix FOLDER: use (and make, when new) the wine prefix FOLDER.
wine_prefix() {
    export WINEPREFIX=$1
    # Wine's errors, and with err+module the name of a DLL that failed to load (a Windows program
    # otherwise just ends with code 53), but none of its notes on what it has not built. No
    # offer to install Mono or Gecko, which nothing here needs.
    export WINEDEBUG=${LUNETRA_WINEDEBUG:-fixme-all,err+module}
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine keeps Windows file names in the host's locale encoding, so that must be UTF-8 for
    # every name to survive; under it wine's ANSI code page is Windows-1252.
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    [ -x "$wine" ] || { echo "wine not found (install wine64)" >&2; return 1; }
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        DISPLAY= timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
        wine_wait
        [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix in $1" >&2; return 1; }
    fi
}

# wine_test_environment KIT: what the test programs need that are run where they were built: the
# Qt DLLs and the compiler's runtime on the search path (Qt then finds its plugins beside its own
# DLLs), and fonts for the offscreen platform, which has none of its own on Windows. Wine hands
# no QT_ variable on to a Windows program, but makes WINEQT_x its QT_x.
wine_test_environment() {
    local kit=$1 runtime folders=()
    folders+=("$kit/bin")
    for runtime in libstdc++-6.dll libwinpthread-1.dll; do
        runtime=$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name="$runtime")")
        folders+=("$(dirname "$runtime")")
    done
    # Every prefix has the host's root as Z:. Spelt here rather than asked of winepath, which
    # now and then answers nothing while the prefix's processes are ending.
    WINEPATH=$(for runtime in "${folders[@]}"; do echo "Z:${runtime//\//\\}"; done |
        paste -sd ';')
    WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
    export WINEPATH WINEQT_QPA_FONTDIR
}

# wine_run SECONDS PROGRAM [ARGUMENTS...]: runs a Windows program, at most SECONDS long.
wine_run() {
    local limit=$1
    shift
    timeout --kill-after=10 "$limit" "$wine" "$@"
}

# wine_serve LOG: a wineserver for the prefix that stays until wine_kill, however long no wine
# process runs, with its messages in LOG (never on the caller's output, which it would hold open).
wine_serve() {
    # One still running from an earlier step is let end first (a second one will not start).
    "$wineserver" -p </dev/null >>"$1" 2>&1 ||
        { wine_wait && "$wineserver" -p </dev/null >>"$1" 2>&1; }
}

# Waits until every process of the prefix has ended, the registry included (wine writes it to
# system.reg when its server stops).
wine_wait() {
    timeout 120 "$wineserver" -w ||
        { echo "wine processes still running after 120 s" >&2; return 1; }
}

# Ends every process of this script's own prefix (never another prefix's).
wine_kill() {
    timeout 30 "$wineserver" -k 2>/dev/null || true
    wine_wait
}

# x_start FOLDER: a private X server on a free display, with openbox; DISPLAY points at it. Both
# end with the script.
x_start() {
    local folder=$1 fifo=$1/displayfd number=
    mkdir -p "$folder"
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" \
        </dev/null >/dev/null 2>"$folder/xvfb.log" &
    x_pids+=($!)
    # Xvfb writes its display number once it accepts connections.
    read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$number
    openbox </dev/null >/dev/null 2>"$folder/openbox.log" &
    x_pids+=($!)
    # The manager is up once it has announced itself on the root window.
    wait_for 20 "openbox to start" \
        bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}
x_pids=()
x_stop() {
    local pid
    for pid in "${x_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    x_pids=()
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails after SECONDS.
wait_for() {
    local limit=$1 what=$2 deadline
    shift 2
    deadline=$(($(date +%s) + limit))
    until "$@" >/dev/null 2>&1; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "timed out after $limit s waiting for $what" >&2
            return 1
        fi
        sleep 0.2
    done
}

# x_window TITLE: the id of the visible window whose title is exactly TITLE, if any.
x_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# x_answer TITLE XDOTOOL-COMMAND...: activates the visible window TITLE and sends it the
# xdotool command (a key, a typed text); fails while there is no such window.
x_answer() {
    local window
    window=$(x_window "$1") || return 1
    xdotool windowactivate --sync "$window" && shift && xdotool "$@"
}

# lunetra_sample FOLDER WINFOLDER: a headshot folder and a folder of new photos under FOLDER (a
# Unix path inside a wine drive, WINFOLDER to Windows), one name in both at different sizes; and
# to standard output the Settings.ini that opens Lunetra on them, as Lunetra writes it: CR LF
# between lines, none after the last.
lunetra_sample() {
    local folder=$1 winfolder=$2
    mkdir -p "$folder/Headshots" "$folder/New photos"
    convert -size 300x400 gradient:'#8ea3b8-#d5dee8' "$folder/Headshots/Anna Berg.jpg"
    convert -size 600x800 gradient:'#1f6feb-#ffffff' "$folder/New photos/Anna Berg.jpg"
    convert -size 800x600 gradient:'#2e7d32-#ffffff' "$folder/New photos/Ben Ortiz.jpg"
    printf '[Main]\r\nHeadshotFolder=%s\\Headshots\r\nLastFolder=%s\\New photos' \
        "$winfolder" "$winfolder"
}

# lunetra_show PROGRAM TITLE SCREENSHOT LOG: starts the Windows program PROGRAM (a Windows
# path) on the private X server, waits until its window TITLE has been painted, saves a
# screenshot of the screen, then closes the window as a person would (Alt+F4) and waits for the
# program to end with code 0.
lunetra_show() {
    local program=$1 title=$2 shot=$3 log=$4 pid window code
    LUNETRA_REPORT_READY=1 wine_run 180 "$program" >"$log" 2>&1 &
    pid=$!
    painted() { grep -q '^lunetra: ready' "$log" || ! kill -0 "$pid" 2>/dev/null; }
    wait_for 120 "the window \"$title\" to be painted" painted || true
    window=$(x_window "$title") || {
        echo "no window \"$title\" appeared; the program's output:" >&2
        cat "$log" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    }
    import -window root "$shot"
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    code=0
    wait "$pid" || code=$?
    if [ "$code" -ne 0 ]; then
        echo "$program ended with code $code; its output:" >&2
        cat "$log" >&2
        return 1
    fi
}
