#!/usr/bin/env bash
# Runs every benchmark program of a release build: bench/run.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_FOLDER}
shopt -s nullglob
benches=("$build"/bench/bench_*)
if [ ${#benches[@]} -eq 0 ]; then
    echo "no benchmarks built in $build/bench" >&2
    exit 1
fi
for bench in "${benches[@]}"; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue  # not the build's *_autogen folders
    echo "== $(basename "$bench")"
    "$bench"
    echo
done
