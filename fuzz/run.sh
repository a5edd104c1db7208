#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while (60 seconds each unless FUZZ_SECONDS says
# otherwise; FUZZ_TARGETS="picture" runs one), keeping the corpus that it grows under the build
# folder.
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-ini_file picture}

for name in $targets; do
    target=$build/fuzz/fuzz_$name
    corpus=$build/corpus/$name
    mkdir -p "$corpus"
    echo "fuzz: $target for $seconds s"
    case $name in
        ini_file)
            "$target" -max_total_time="$seconds" -max_len=8192 -dict="$here/ini_file.dict" \
                -print_final_stats=1 -artifact_prefix="$build/" "$corpus"
            ;;
        picture)
            # The seeds are made afresh each time, beside the corpus the fuzzer grows.
            seeds=$build/corpus/picture-seeds
            mkdir -p "$seeds"
            "$build/fuzz/write_picture_seeds" "$seeds"
            # No allocation may reach the memory bound of one decode (256 MB, the pictures
            # room's kDecodeLimitBytes), and the process no more than that again for
            # AddressSanitizer's shadow and quarantine (kept small) and for Qt itself.
            ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32} \
                "$target" -max_total_time="$seconds" -max_len=65536 -dict="$here/picture.dict" \
                -malloc_limit_mb=256 -rss_limit_mb=512 -timeout=20 \
                -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "$seeds"
            ;;
        *)
            echo "fuzz: no target $name" >&2
            exit 2
            ;;
    esac
done
