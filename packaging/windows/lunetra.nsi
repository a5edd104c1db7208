; Lunetra's Windows installer, for Debian's makensis. tools/windows-package.sh defines:
;   VERSION, VERSION4 (four numbers), PUBLISHER, ICON, OUTFILE, SIZE_KB,
;   INSTALL_FILES and UNINSTALL_FILES: the program folder's files, as File and as Delete lines,
;   so that the uninstaller removes exactly what the installer put there.

Unicode true
; A 64-bit installer: the default 32-bit one does not start under a 64-bit-only Windows (or
; wine) and still reports success, and it would see the 32-bit Program Files and registry.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lunetra"

Name "Lunetra"
Caption "Lunetra ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Lunetra"
; A second installation goes where the first one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Lunetra ${VERSION}"

VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "Lunetra"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Lunetra ${VERSION} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright ${PUBLISHER}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Lunetra"
    ; The shortcut in the Start menu of every user of this computer.
    SetShellVarContext all
    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Lunetra.lnk" "$INSTDIR\Lunetra.exe" "" "$INSTDIR\Lunetra.exe" 0

    ; The entry in Windows' list of installed programs.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Lunetra"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Lunetra.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, file by file, and the folders only when that leaves them
; empty: the user's Settings.ini beside Lunetra.exe, and anything else the user put in the
; folder, stay.
Section "Uninstall"
    SetShellVarContext all
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Lunetra.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
