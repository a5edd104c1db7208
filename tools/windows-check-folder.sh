#!/usr/bin/env bash
# Checks a Windows program folder by its import tables, so that a DLL that would be missing on a
# user's Windows fails here: every DLL that the executable, a DLL or a plugin imports is in the
# folder or is Windows' own, every DLL in the folder is one that something needs, the program is
# a GUI program with its resources, the licences are there, and the folder is no larger than a
# stripped one.
#
#   tools/windows-check-folder.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/windows-dlls.sh"
folder=$1
faults=0
fault() { echo "windows-check-folder: $*" >&2; faults=$((faults + 1)); }

mapfile -t exes < <(cd "$folder" && find . -maxdepth 1 -iname '*.exe' -printf '%P\n' | sort)
mapfile -t dlls < <(cd "$folder" && find . -iname '*.dll' -printf '%P\n' | sort)
[ ${#exes[@]} -gt 0 ] || fault "$folder holds no program"
# Nothing but programs, DLLs and the licences: a Settings.ini left by a trial run would ship
# with the folder.
while read -r other; do
    fault "$other does not belong in the program folder"
done < <(cd "$folder" && find . -type f ! -iname '*.exe' ! -iname '*.dll' ! -path './licenses/*.txt' \
    -printf '%P\n' | sort)
[ -f "$folder/licenses/Lunetra.txt" ] ||
    fault "the folder ships no licences (licenses/Lunetra.txt, made by tools/windows-notices.sh)"

# The loader looks for imported DLLs beside the executable, not in the plugin folders.
in_folder() {
    [ -n "$(find "$folder" -maxdepth 1 -iname "$1" -print -quit)" ]
}

for plugin in "${windows_plugins[@]}"; do
    [ -f "$folder/$plugin" ] || fault "$plugin is missing: Qt loads it at run time"
done
for file in "${exes[@]}" "${dlls[@]}"; do
    for dll in $(pe_imports "$folder/$file"); do
        is_system_dll "$dll" || in_folder "$dll" ||
            fault "$file imports $dll, which is neither in the folder nor a Windows DLL"
    done
done

# What is needed: the programs, the plugins, and what they import, followed through.
declare -A needed=()
queue=("${exes[@]}")
for plugin in "${windows_plugins[@]}"; do
    [ -f "$folder/$plugin" ] && queue+=("$plugin")
done
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for dll in $(pe_imports "$folder/$file"); do
        is_system_dll "$dll" && continue
        found=$(find "$folder" -maxdepth 1 -iname "$dll" -printf '%P' -quit)
        if [ -n "$found" ] && [ -z "${needed[$found]:-}" ]; then
            needed[$found]=1
            queue+=("$found")
        fi
    done
done
for file in "${dlls[@]}"; do
    [[ " ${windows_plugins[*]} " == *" $file "* ]] && continue
    if [[ $file == */* ]]; then
        fault "$file is a plugin Lunetra does not load"
    elif [ -z "${needed[$file]:-}" ]; then
        fault "$file is in the folder, but nothing Lunetra loads imports it"
    fi
done

for file in "${exes[@]}"; do
    headers=$("$objdump" -p "$folder/$file")
    [[ $headers =~ Subsystem[[:space:]]+00000002 ]] ||
        fault "$file is not a GUI program: Windows would open a console window beside it"
    # The resource types at the top of the resource tree: 0x0e the icon (as a group of sizes),
    # 0x10 the version details, 0x18 the manifest.
    for type in 0e:icon 10:version 18:manifest; do
        [[ $headers =~ $'\n'[0-9a-f]+\ {3}Entry:\ ID:\ 0x0000${type%%:*}, ]] ||
            fault "$file has no ${type#*:} resource"
    done
done

# Stripped, the folder is 26 MB; Debian's libstdc++-6.dll alone carries 22 MB of debug
# information, which no user needs to download.
size=$(du -sm "$folder" | cut -f1)
[ "$size" -le 40 ] || fault "the folder holds $size MB, over 40: a DLL was not stripped"

if [ "$faults" -gt 0 ]; then
    echo "windows-check-folder: $folder: $faults fault(s)" >&2
    exit 1
fi
echo "windows-check-folder: $folder: ${#exes[@]} program(s), ${#dlls[@]} DLLs, every import found"
