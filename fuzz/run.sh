#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while (60 seconds each unless FUZZ_SECONDS says
# otherwise), keeping the corpus that it grows under the build folder.
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}

target=$build/fuzz/fuzz_ini_file
corpus=$build/corpus/ini_file
mkdir -p "$corpus"
echo "fuzz: $target for $seconds s"
"$target" -max_total_time="$seconds" -max_len=8192 -dict="$here/ini_file.dict" \
    -print_final_stats=1 -artifact_prefix="$build/" "$corpus"
