; Lunetra's Windows installer, for Debian's makensis. tools/windows-package.sh defines:
;   VERSION, VERSION4 (four numbers), PUBLISHER, ICON, OUTFILE, SIZE_KB, LICENCE (the text of
;   the licence page: Lunetra's licence and the notices of what it ships),
;   INSTALL_FILES and UNINSTALL_FILES: the program folder's files, as File and as Delete lines,
;   so that the uninstaller removes exactly what the installer put there.
;
; It installs for all users (an administrator, into Program Files) or for the current user only
; (without administrator rights, into the user's own programs folder), as chosen on its first
; page or with /AllUsers or /CurrentUser; a second installation of either kind goes where the
; first one went and replaces it.

Unicode true
; A 64-bit installer: the default 32-bit one does not start under a 64-bit-only Windows (or
; wine) and still reports success, and it would see the 32-bit Program Files and registry.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lunetra"

; An administrator is asked for elevation and may still choose the current user; anyone else
; installs for themselves. The registry keys and the Start menu follow the choice (SHCTX).
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Lunetra"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include "MultiUser.nsh"

Name "Lunetra"
Caption "Lunetra ${VERSION} Setup"
OutFile "${OUTFILE}"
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
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Lunetra"
!define MUI_FINISHPAGE_RUN_FUNCTION RunLunetra
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Started by Explorer, so that an installer running as administrator does not hand its rights
; on to the program.
Function RunLunetra
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\Lunetra.exe"'
FunctionEnd

; A Lunetra.exe that is running cannot be replaced or removed: Windows keeps the file open. The
; user is asked to close it and the check is made again; Cancel stops before anything changed. A
; silent run waits up to ten seconds for it to end, then stops with exit code 2.
!macro CloseRunningLunetra UN
Function ${UN}CloseRunningLunetra
    StrCpy $1 0
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\Lunetra.exe"
            Return
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\Lunetra.exe" a
        ${IfNot} ${Errors}
            FileClose $0
            Return
        ${EndIf}
        ${If} ${Silent}
            IntOp $1 $1 + 1
            ${If} $1 > 20
                DetailPrint "Lunetra is running: $INSTDIR\Lunetra.exe"
                SetErrorLevel 2
                Quit
            ${EndIf}
            Sleep 500
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "Lunetra is running. Close it, then choose Retry.$\r$\n$\r$\nCancel stops here and changes nothing." \
                IDRETRY retry
            SetErrorLevel 2
            Quit
            retry:
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro CloseRunningLunetra ""
!insertmacro CloseRunningLunetra "un."

Section "Lunetra"
    Call CloseRunningLunetra
    ; An earlier version in the same place is removed first by its own uninstaller, run where it
    ; is and waited for, so that no file the new version no longer has is left behind; the
    ; user's Settings.ini stays, as at every uninstall.
    ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
        ExecWait '"$INSTDIR\Uninstall.exe" /S /$MultiUser.InstallMode _?=$INSTDIR'
        Delete "$INSTDIR\Uninstall.exe"
    ${EndIf}
    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ; In the Start menu of every user, or of this one: SetShellVarContext follows the choice.
    CreateShortcut "$SMPROGRAMS\Lunetra.lnk" "$INSTDIR\Lunetra.exe" "" "$INSTDIR\Lunetra.exe" 0

    ; The entry in Windows' list of installed programs: HKLM for all users, HKCU for one.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Lunetra"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Lunetra.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
        '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, file by file, and the folders only when that leaves them
; empty: the user's Settings.ini beside Lunetra.exe, and anything else the user put in the
; folder, stay.
Section "Uninstall"
    Call un.CloseRunningLunetra
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Lunetra.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
