; The raffle's Windows installer, in Chinese, per machine into C:\Program Files\raffle.
; Built by scripts/windows/package.sh, which passes:
;   VERSION     the program's version (the top CMakeLists.txt's project VERSION)
;   VIVERSION   the same as four numbers, for the installer's own version resource
;   PUBLISHER   the maintainers' name, CONTACT their address (packaging/CMakeLists.txt)
;   STAGE       the folder to install: build-windows/raffle/ with raffle-kiosk.exe
;   PROGRAMFILES_LIST  an include file with a Delete line for each file of STAGE and an
;               RMDir line for each folder, deepest first: the uninstaller removes what was
;               installed and nothing else
;   ICON, OUTFILE
; Options: /S installs silently, /D=FOLDER (last) installs elsewhere, /AUTOSTART selects
; "开机自动启动". The uninstaller takes /S as well.
; The kiosk's data never lies here: the program keeps it in %LOCALAPPDATA%\raffle of each
; user (or where --data-dir says), which neither an upgrade nor the uninstaller touches.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define NAME "raffle"
!define TITLE "幸运大转盘"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define MENU_FOLDER "$SMPROGRAMS\${TITLE}"

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${TITLE} ${VERSION}"

VIProductVersion "${VIVERSION}"
VIFileVersion "${VIVERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${TITLE} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\raffle.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "${TITLE}" SecProgram
    SectionIn RO
    SetShellVarContext all
    SetRegView 64
    ; An upgrade: the installed version's own uninstaller removes the program files it knows,
    ; so that none of them stays behind the new version's; it never touches a data folder.
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        DetailPrint "删除旧版本的程序文件"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
        Delete "$INSTDIR\uninstall.exe"
    ${EndIf}

    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    SetOutPath "$INSTDIR"
    CreateDirectory "${MENU_FOLDER}"
    CreateShortcut "${MENU_FOLDER}\${TITLE}.lnk" "$INSTDIR\raffle.exe"
    CreateShortcut "${MENU_FOLDER}\卸载${TITLE}.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Contact" "${CONTACT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\raffle.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The autostart entry is the installing user's own (a kiosk PC logs its kiosk user in), and
; runs the raffle through its watchdog, which starts it again after a crash.
Section /o "开机自动启动" SecAutostart
    WriteRegStr HKCU "${RUN_KEY}" "${NAME}" '"$INSTDIR\raffle-kiosk.exe"'
SectionEnd

Function .onInit
    SetRegView 64
    ; An upgrade keeps the choice made before; /AUTOSTART makes it on the command line.
    ReadRegStr $0 HKCU "${RUN_KEY}" "${NAME}"
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/AUTOSTART" $2
    ${If} $0 != ""
    ${OrIfNot} ${Errors}
        !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    !include "${PROGRAMFILES_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: whatever else someone put there stays.
    RMDir "$INSTDIR"

    Delete "${MENU_FOLDER}\${TITLE}.lnk"
    Delete "${MENU_FOLDER}\卸载${TITLE}.lnk"
    RMDir "${MENU_FOLDER}"
    DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
