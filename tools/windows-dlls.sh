# Sourced by the Windows scripts: what the Windows program folder holds, found by reading the
# import tables of its executables and DLLs.

objdump=x86_64-w64-mingw32-objdump

# Qt loads its plugins at run time, so no import table names them: these are the ones Lunetra
# needs, by their place in the program folder. The Windows platform, the JPEG reader, and the
# Vista style, without which widgets get Qt's plain Windows 95 look.
windows_plugins=(platforms/qwindows.dll imageformats/qjpeg.dll styles/qwindowsvistastyle.dll)

# DLLs that every 64-bit Windows 10 and 11 has in System32. A DLL missing here is one the
# program folder must carry; add one only when Windows itself ships it.
declare -A windows_system_dlls=()
for dll in advapi32 authz comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32 mpr msvcrt \
    netapi32 ole32 oleaut32 shcore shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 \
    wtsapi32; do
    windows_system_dlls[$dll]=1
done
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
