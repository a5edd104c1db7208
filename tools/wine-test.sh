#!/usr/bin/env bash
# Runs a cross-built test program under wine, for ctest (the tests' CROSSCOMPILING_EMULATOR in
# make test-windows).
#
# Both of the program's outputs go to files of this script, shown once the program has ended,
# never to ctest's pipes: a wine process that starts wine's own (the wineserver, services.exe,
# explorer.exe) hands them its descriptors, and those live on until the prefix shuts down, so
# ctest would wait on a test that ended long ago until its time-out.
#
# Now and then, with many programs starting at once, wine fails to start one at all: it ends at
# once with an error code and the program has printed nothing. Such a start is tried again, twice
# at most, and said so; a test program that started prints at least GoogleTest's first line, so a
# test that ran and failed is never run again.
#
# A program that has printed GoogleTest's result and has not ended LUNETRA_EXIT_GRACE seconds
# later (30 unless told) fails, named, with what of it and of the prefix was still running; it
# is not left to ctest's time-out minutes later.
set -uo pipefail
wine=${LUNETRA_WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
grace=${LUNETRA_EXIT_GRACE:-30}
program=$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
output=$work/output errors=$work/errors hung=$work/hung

# GoogleTest's summary, the last thing a test program prints before it returns from main.
printed_result() {
    grep -qE '^\[  (PASSED|FAILED)  \] [0-9]+ tests?' "$output"
}

# What still runs: the program's threads (state and kernel wait) and every process of the
# prefix.
still_running() {
    local pid=$1 task line
    echo "wine-test: still running of $program (process $pid):"
    for task in /proc/"$pid"/task/*; do
        [ -r "$task/stat" ] || continue
        echo "  thread ${task##*/}: state $(awk '{print $3}' "$task/stat" 2>/dev/null)," \
            "waiting in $(cat "$task/wchan" 2>/dev/null)"
    done
    echo "wine-test: processes of the prefix ${WINEPREFIX:-~/.wine}:"
    for task in /proc/[0-9]*; do
        tr '\0' '\n' <"$task/environ" 2>/dev/null | grep -qxF "WINEPREFIX=${WINEPREFIX:-}" ||
            continue
        [ "$(cat "$task/comm" 2>/dev/null)" != bash ] || continue
        line=$(tr '\0' ' ' <"$task/cmdline" 2>/dev/null | cut -c1-160)
        case $line in
            *.exe* | *wineserver*) echo "  ${task##*/}: $line" ;;
        esac
    done
}

# Gives a program that has printed its result `grace` seconds to end; then names it, says what
# still runs, and ends it.
watch_exit() {
    local pid=$1 waited
    while kill -0 "$pid" 2>/dev/null; do
        if printed_result; then
            for ((waited = 0; waited < grace * 10; waited++)); do
                kill -0 "$pid" 2>/dev/null || return 0
                sleep 0.1
            done
            {
                if grep -q '^\[  FAILED  \]' "$output"; then
                    echo "wine-test: $program printed its result but did not exit within $grace s"
                else
                    echo "wine-test: $program passed its tests but did not exit within $grace s"
                fi
                still_running "$pid"
            } >"$hung"
            kill -KILL "$pid" 2>/dev/null
            return 0
        fi
        sleep 0.2
    done
}

for attempt in 1 2 3; do
    rm -f "$hung"
    "$wine" "$@" </dev/null >"$output" 2>"$errors" &
    pid=$!
    watch_exit "$pid" >/dev/null 2>&1 &
    watcher=$!
    wait "$pid" 2>/dev/null
    code=$?
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    if [ -s "$hung" ]; then
        cat "$output"
        cat "$errors" >&2
        cat "$hung" >&2
        exit 1
    fi
    if [ "$code" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq 3 ]; then
        cat "$output"
        cat "$errors" >&2
        if [ "$code" -ne 0 ] && grep -q '^\[  PASSED  \]' "$output"; then
            echo "wine-test: $program passed its tests and then ended with code $code" >&2
        fi
        exit "$code"
    fi
    cat "$errors" >&2
    echo "wine-test: wine did not start $1 (exit code $code, nothing printed); starting it again" >&2
done
