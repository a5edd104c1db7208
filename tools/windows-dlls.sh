# Sourced by tools/windows-check-folder.sh: what the Windows program folder must hold, found by
# reading the import tables of its executables and DLLs.

objdump=x86_64-w64-mingw32-objdump

# Qt loads its plugins at run time, so no import table names them: these are the ones Lunetra
# needs (cmake/WindowsInstall.cmake installs them), by their place in the program folder.
windows_plugins=(platforms/qwindows.dll imageformats/qjpeg.dll styles/qwindowsvistastyle.dll)

# DLLs that every 64-bit Windows 10 and 11 has in System32 (the list cmake/WindowsInstall.cmake
# leaves out of the folder too).
declare -A windows_system_dlls=()
while read -r dll; do
    [[ $dll =~ ^[a-z0-9_]+$ ]] && windows_system_dlls[$dll]=1
done <"$(dirname "${BASH_SOURCE[0]}")/../packaging/windows/system-dlls.txt"
unset dll

# The DLL names FILE imports, in lower case, one a line.
pe_imports() {
    "$objdump" -p "$1" | awk '/^[ \t]*DLL Name:/ { print tolower($3) }' | sort -u
}

is_system_dll() {
    local name=${1%.dll}
    # API sets are names the loader maps onto system DLLs; they have no file of their own.
    [[ $name == api-ms-win-* || $name == ext-ms-* ]] && return 0
    [ -n "${windows_system_dlls[$name]:-}" ]
}
