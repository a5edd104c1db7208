#!/usr/bin/env bash
# Runs a cross-built test program under wine, for ctest (the tests' CROSSCOMPILING_EMULATOR in
# make test-windows). Now and then, with many programs starting at once, wine fails to start one
# at all: it ends at once with an error code and the program has printed nothing. Such a start is
# tried again, twice at most, and said so; a test program that started prints at least GoogleTest's
# first line, so a test that ran and failed is never run again.
set -uo pipefail
wine=${LUNETRA_WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
    "$wine" "$@" >"$output"
    code=$?
    if [ "$code" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq 3 ]; then
        cat "$output"
        exit "$code"
    fi
    echo "wine-test: wine did not start $1 (exit code $code, nothing printed); starting it again" >&2
done
