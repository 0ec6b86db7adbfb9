; Tolvane's installer for 64-bit Windows 10 and 11. Two modes (NSIS's MultiUser.nsh):
;   for everyone:  Tolvane.scr in System32, where the screen saver list finds it, the
;                  uninstaller in Program Files\Tolvane, the uninstall entry under HKLM;
;   just for me:   both in %LOCALAPPDATA%\Programs\Tolvane, the entry under HKCU.
; Silent use:
;   Tolvane-<version>-setup.exe /S [/AllUsers | /CurrentUser] [/MakeCurrent]
;   uninstall.exe /S [/AllUsers | /CurrentUser]
; /MakeCurrent does what the finish page's first box does: Tolvane becomes the user's
; screen saver and screen saving is switched on. The uninstaller puts back the saver it
; replaced and the switch as it was, and leaves Tolvane.ini be.
;
; tools/package-windows.sh builds it:
;   makensis -DVERSION=x.y.z -DBUILD_DIR=<Tolvane.scr, icons/> -DOUT_DIR=<dir> tolvane.nsi

Target amd64-unicode
ManifestDPIAware true

!ifdef VERSION & BUILD_DIR & OUT_DIR
!else
  !error "Give -DVERSION=x.y.z -DBUILD_DIR=dir -DOUT_DIR=dir"
!endif

!define PUBLISHER "The Tolvane developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "Tolvane"
OutFile "${OUT_DIR}/Tolvane-${VERSION}-setup.exe"
BrandingText "Tolvane ${VERSION}"
SetCompressor /SOLID lzma

; Highest: administrators are asked to elevate and get the mode page; other users
; install just for themselves without a prompt.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR Tolvane
; An upgrade defaults to the mode of the copy already installed.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME UninstallString
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Var Saver ; the installed Tolvane.scr

!define MUI_ICON "${BUILD_DIR}/icons/program.ico"
!define MUI_UNICON "${BUILD_DIR}/icons/program.ico"
!define MUI_ABORTWARNING

; MUI and MultiUser give each page the subcaption " ", which the window title would end
; in: those pages set the plain title when they show.
!insertmacro MUI_PAGE_WELCOME
; The next page installs: its button reads "Install", not "Next".
!define MULTIUSER_INSTALLMODEPAGE_TEXT_TOP "$(InstallModeText)"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "$(ForEveryoneText)"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "$(JustForMeText)"
!define MULTIUSER_PAGE_CUSTOMFUNCTION_SHOW PlainTitle
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!define MUI_PAGE_CUSTOMFUNCTION_SHOW PlainTitle
!insertmacro MUI_PAGE_INSTFILES
; The finish page's two boxes: the "run" box makes Tolvane current, the "readme" box
; opens the system's screen saver settings.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(MakeCurrentText)"
!define MUI_FINISHPAGE_RUN_FUNCTION MakeCurrent
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(OpenSettingsText)"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION OpenSettings
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_PAGE_CUSTOMFUNCTION_SHOW PlainTitle
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.PlainTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.PlainTitle
!insertmacro MUI_UNPAGE_INSTFILES
; Without a last page of its own, the uninstaller would end on the "completed" state of
; the page before, whose title MUI also ends in a blank and no page function can set.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.PlainTitle
!insertmacro MUI_UNPAGE_FINISH

; The system's display language picks one; English, the first, for any other.
!insertmacro MUI_LANGUAGE English
!insertmacro MUI_LANGUAGE Japanese
!insertmacro MUI_LANGUAGE German
!insertmacro MUI_LANGUAGE French
!insertmacro MUI_LANGUAGE Spanish
!insertmacro MUI_LANGUAGE PortugueseBR
!insertmacro MUI_LANGUAGE Italian
!insertmacro MUI_LANGUAGE Russian
!insertmacro MUI_LANGUAGE SimpChinese
; NSIS's Korean has no texts for the users page: ours.
!define MULTIUSER_TEXT_INSTALLMODE_TITLE "사용자 선택"
!define MULTIUSER_TEXT_INSTALLMODE_SUBTITLE "$(^NameDA)을(를) 설치할 사용자를 선택하십시오."
!define MULTIUSER_INNERTEXT_INSTALLMODE_TOP \
  "$(^NameDA)을(를) 나만 사용하도록 설치할지, 이 컴퓨터의 모든 사용자용으로 설치할지 선택하십시오. $(^ClickNext)"
!define MULTIUSER_INNERTEXT_INSTALLMODE_ALLUSERS "이 컴퓨터를 사용하는 모든 사용자용으로 설치"
!define MULTIUSER_INNERTEXT_INSTALLMODE_CURRENTUSER "나만 사용하도록 설치"
!insertmacro MUI_LANGUAGE Korean

; Our own few texts; NSIS brings its pages' own in each language.
LangString MakeCurrentText ${LANG_ENGLISH} "Make Tolvane the current screen saver"
LangString MakeCurrentText ${LANG_JAPANESE} "Tolvane を現在のスクリーン セーバーにする"
LangString MakeCurrentText ${LANG_GERMAN} "Tolvane als aktuellen Bildschirmschoner festlegen"
LangString MakeCurrentText ${LANG_FRENCH} "Faire de Tolvane l’écran de veille actuel"
LangString MakeCurrentText ${LANG_SPANISH} "Usar Tolvane como protector de pantalla actual"
LangString MakeCurrentText ${LANG_PORTUGUESEBR} "Usar o Tolvane como proteção de tela atual"
LangString MakeCurrentText ${LANG_ITALIAN} "Imposta Tolvane come screen saver attuale"
LangString MakeCurrentText ${LANG_RUSSIAN} "Сделать Tolvane текущей заставкой"
LangString MakeCurrentText ${LANG_SIMPCHINESE} "将 Tolvane 设为当前屏幕保护程序"
LangString MakeCurrentText ${LANG_KOREAN} "Tolvane을 현재 화면 보호기로 설정"
LangString OpenSettingsText ${LANG_ENGLISH} "Open the screen saver settings"
LangString OpenSettingsText ${LANG_JAPANESE} "スクリーン セーバーの設定を開く"
LangString OpenSettingsText ${LANG_GERMAN} "Bildschirmschonereinstellungen öffnen"
LangString OpenSettingsText ${LANG_FRENCH} "Ouvrir les paramètres de l’écran de veille"
LangString OpenSettingsText ${LANG_SPANISH} "Abrir la configuración del protector de pantalla"
LangString OpenSettingsText ${LANG_PORTUGUESEBR} "Abrir as configurações de proteção de tela"
LangString OpenSettingsText ${LANG_ITALIAN} "Apri le impostazioni dello screen saver"
LangString OpenSettingsText ${LANG_RUSSIAN} "Открыть параметры заставки"
LangString OpenSettingsText ${LANG_SIMPCHINESE} "打开屏幕保护程序设置"
LangString OpenSettingsText ${LANG_KOREAN} "화면 보호기 설정 열기"
LangString InstallModeText ${LANG_ENGLISH} \
  "Choose whether to install Tolvane for everyone who uses this computer or just for you. $(^ClickInstall)"
LangString InstallModeText ${LANG_JAPANESE} \
  "Tolvane をこのコンピューターのすべてのユーザーにインストールするか、自分のみにインストールするかを選んでください。$(^ClickInstall)"
LangString InstallModeText ${LANG_GERMAN} \
  "Wählen Sie, ob Tolvane für alle Benutzer dieses Computers oder nur für Sie installiert werden soll. $(^ClickInstall)"
LangString InstallModeText ${LANG_FRENCH} \
  "Choisissez d’installer Tolvane pour tous les utilisateurs de cet ordinateur ou seulement pour vous. $(^ClickInstall)"
LangString InstallModeText ${LANG_SPANISH} \
  "Elija si desea instalar Tolvane para todos los usuarios de este equipo o solo para usted. $(^ClickInstall)"
LangString InstallModeText ${LANG_PORTUGUESEBR} \
  "Escolha se deseja instalar o Tolvane para todos que usam este computador ou apenas para você. $(^ClickInstall)"
LangString InstallModeText ${LANG_ITALIAN} \
  "Scegli se installare Tolvane per tutti gli utenti di questo computer o solo per te. $(^ClickInstall)"
LangString InstallModeText ${LANG_RUSSIAN} \
  "Выберите, установить Tolvane для всех пользователей этого компьютера или только для вас. $(^ClickInstall)"
LangString InstallModeText ${LANG_SIMPCHINESE} "请选择为这台计算机的所有用户安装 Tolvane，还是仅为你安装。$(^ClickInstall)"
LangString InstallModeText ${LANG_KOREAN} \
  "이 컴퓨터의 모든 사용자용으로 Tolvane을 설치할지, 본인용으로만 설치할지 선택하십시오. $(^ClickInstall)"
LangString ForEveryoneText ${LANG_ENGLISH} "For everyone"
LangString ForEveryoneText ${LANG_JAPANESE} "すべてのユーザー"
LangString ForEveryoneText ${LANG_GERMAN} "Für alle Benutzer"
LangString ForEveryoneText ${LANG_FRENCH} "Pour tous les utilisateurs"
LangString ForEveryoneText ${LANG_SPANISH} "Para todos los usuarios"
LangString ForEveryoneText ${LANG_PORTUGUESEBR} "Para todos"
LangString ForEveryoneText ${LANG_ITALIAN} "Per tutti gli utenti"
LangString ForEveryoneText ${LANG_RUSSIAN} "Для всех пользователей"
LangString ForEveryoneText ${LANG_SIMPCHINESE} "所有用户"
LangString ForEveryoneText ${LANG_KOREAN} "모든 사용자"
LangString JustForMeText ${LANG_ENGLISH} "Just for me"
LangString JustForMeText ${LANG_JAPANESE} "自分のみ"
LangString JustForMeText ${LANG_GERMAN} "Nur für mich"
LangString JustForMeText ${LANG_FRENCH} "Seulement pour moi"
LangString JustForMeText ${LANG_SPANISH} "Solo para mí"
LangString JustForMeText ${LANG_PORTUGUESEBR} "Somente para mim"
LangString JustForMeText ${LANG_ITALIAN} "Solo per me"
LangString JustForMeText ${LANG_RUSSIAN} "Только для меня"
LangString JustForMeText ${LANG_SIMPCHINESE} "仅限我"
LangString JustForMeText ${LANG_KOREAN} "나만"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} ProductName "Tolvane"
VIAddVersionKey /LANG=${LANG_ENGLISH} ProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} FileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} FileDescription "Tolvane screen saver setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} LegalCopyright "Copyright (c) ${PUBLISHER}; MIT License"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function PlainTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^SetupCaption)"
FunctionEnd

Function un.PlainTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^UninstallCaption)"
FunctionEnd

Section
  ${If} $MultiUser.InstallMode == AllUsers
    SetOutPath $SYSDIR
  ${Else}
    SetOutPath $INSTDIR
  ${EndIf}
  ClearErrors
  File "${BUILD_DIR}/Tolvane.scr"
  ; Ignored (or skipped by a silent install): a running copy, such as the settings'
  ; preview, holds the old file. Better a failed install than a half one.
  ${If} ${Errors}
    Abort
  ${EndIf}
  StrCpy $Saver "$OUTDIR\Tolvane.scr"

  SetOutPath $INSTDIR
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The uninstall entry; its commands name the mode ("/AllUsers" or "/CurrentUser").
  WriteRegStr SHCTX "${UNINST_KEY}" DisplayName "Tolvane"
  WriteRegStr SHCTX "${UNINST_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" DisplayIcon "$Saver"
  WriteRegStr SHCTX "${UNINST_KEY}" UninstallString \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINST_KEY}" QuietUninstallString \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegStr SHCTX "${UNINST_KEY}" InstallLocation "$INSTDIR"
  WriteRegDWORD SHCTX "${UNINST_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" NoRepair 1
  ; In KB, for the list of installed programs.
  ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0K /G=0" $0 $1 $2
  ${GetParent} $Saver $3
  ${GetSize} $3 "/M=Tolvane.scr /S=0K /G=0" $1 $2 $4
  IntOp $0 $0 + $1
  WriteRegDWORD SHCTX "${UNINST_KEY}" EstimatedSize $0

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 /MakeCurrent $1
  ${IfNot} ${Errors}
    Call MakeCurrent
  ${EndIf}
SectionEnd

Function MakeCurrent
  ; Windows keeps the short path, so that no blank splits the saver's command line.
  GetFullPathName /SHORT $1 $Saver
  ${If} $1 == ""
    StrCpy $1 $Saver
  ${EndIf}
  ; The saver and the switch to go back to on uninstall ("" where one was not set); not
  ; while Tolvane is current already, or a second install would record its own.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE
  ${If} $0 != $1
  ${AndIf} $0 != $Saver
    WriteRegStr SHCTX "${UNINST_KEY}" PreviousScreenSaver $0
    ReadRegStr $2 HKCU "${DESKTOP_KEY}" ScreenSaveActive
    WriteRegStr SHCTX "${UNINST_KEY}" PreviousScreenSaveActive $2
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE $1
  WriteRegStr HKCU "${DESKTOP_KEY}" ScreenSaveActive 1
  ; The running session takes it now: SPI_SETSCREENSAVEACTIVE, SPIF_SENDCHANGE.
  System::Call "user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)"
FunctionEnd

Function OpenSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; Started by hand from the per-user folder, it is that copy's uninstaller, whatever
  ; the default for an administrator.
  ReadRegStr $0 HKCU "${UNINST_KEY}" InstallLocation
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

Section Uninstall
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $Saver "$SYSDIR\Tolvane.scr"
  ${Else}
    StrCpy $Saver "$INSTDIR\Tolvane.scr"
  ${EndIf}
  ; Before the file goes: its short path is only known while it exists.
  Call un.RestoreScreenSaver
  Delete /REBOOTOK $Saver
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINST_KEY}"
  ; Tolvane.ini, in the system folder or in %APPDATA%, holds the user's settings: it stays.
SectionEnd

; If Tolvane is the current saver, the one it replaced comes back (or none), and screen
; saving is switched as it was before. A saver picked since is the user's choice, and so
; is the switch with it: both stay.
Function un.RestoreScreenSaver
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE
  GetFullPathName /SHORT $1 $Saver
  ${If} $0 == ""
    Return
  ${EndIf}
  ${If} $0 == $Saver
  ${OrIf} $0 == $1
    ReadRegStr $2 SHCTX "${UNINST_KEY}" PreviousScreenSaver
    ${If} $2 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE $2
    ${EndIf}
    ClearErrors
    ReadRegStr $3 SHCTX "${UNINST_KEY}" PreviousScreenSaveActive
    ${If} ${Errors}
      ; No record: Tolvane was picked by hand, not made current, and never switched it.
    ${ElseIf} $3 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" ScreenSaveActive
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" ScreenSaveActive $3
      System::Call "user32::SystemParametersInfoW(i 17, i $3, p 0, i 2)"
    ${EndIf}
  ${EndIf}
FunctionEnd
