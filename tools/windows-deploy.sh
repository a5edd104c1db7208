#!/usr/bin/env bash
# Makes the Windows program folder: the executable, the Qt plugins it loads, and every DLL that
# any of them imports, followed through the import tables, from the kit or the mingw-w64 runtime.
# Windows' own DLLs stay out. Everything is stripped.
#
#   tools/windows-deploy.sh KIT EXE FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/windows-dlls.sh"
kit=$1 exe=$2 folder=$3

# Where DLLs are looked for, in this order: Qt, then the compiler's runtime (libstdc++,
# libgcc_s) and winpthread.
search=("$kit/bin")
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$runtime")
    [ -f "$found" ] && search+=("$(dirname "$(realpath "$found")")")
done

rm -rf "$folder"
mkdir -p "$folder"
cp "$exe" "$folder/"
queue=("$folder/$(basename "$exe")")
for plugin in "${windows_plugins[@]}"; do
    [ -f "$kit/plugins/$plugin" ] || { echo "windows-deploy: the kit has no $plugin" >&2; exit 1; }
    mkdir -p "$folder/$(dirname "$plugin")"
    cp "$kit/plugins/$plugin" "$folder/$plugin"
    queue+=("$folder/$plugin")
done

while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for dll in $(pe_imports "$file"); do
        is_system_dll "$dll" && continue
        [ -n "$(find "$folder" -maxdepth 1 -iname "$dll")" ] && continue
        source=
        for dir in "${search[@]}"; do
            source=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)
            [ -n "$source" ] && break
        done
        if [ -z "$source" ]; then
            echo "windows-deploy: $(basename "$file") imports $dll, which is neither a Windows" \
                "DLL nor in ${search[*]}" >&2
            exit 1
        fi
        cp "$source" "$folder/"
        queue+=("$folder/$(basename "$source")")
    done
done

# Debian's libstdc++-6.dll alone carries 22 MB of debug information.
find "$folder" -iname '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
x86_64-w64-mingw32-strip --strip-all "$folder/$(basename "$exe")"
