; Starting Brenvale at login, for the user who installs it and only when asked: a box on the
; finish page, unticked, or /STARTUP on the command line (the way for a silent install:
; "/S /STARTUP"). The shortcut goes into that user's Startup folder, whatever folders the install
; itself uses; the uninstaller takes it away again. cmake/Packaging.cmake includes this file into
; the script CPack makes, before its pages, and inserts the two macros at the end of the install
; section and at the start of the uninstall section.
!include FileFunc.nsh

Var BrenvaleStartAtLoginText

!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$BrenvaleStartAtLoginText"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION BrenvaleStartAtLogin

; $SMSTARTUP names the current user's Startup folder only in the current-user context, and an
; administrator's install runs in the all-users one: switch for the one command, then go back to
; the context that was in force (told by where $SMPROGRAMS pointed).
!macro BrenvaleInCurrentUserContext COMMAND
  Push $R9
  StrCpy $R9 $SMPROGRAMS
  SetShellVarContext current
  ${COMMAND}
  StrCmp $R9 $SMPROGRAMS +2
    SetShellVarContext all
  Pop $R9
!macroend

!define BrenvaleStartupShortcut "$SMSTARTUP\Brenvale.lnk"

!macro BrenvaleCreateStartupShortcut
  CreateDirectory "$SMSTARTUP"
  ; The shortcut starts the program in its own folder, as the Start menu one does.
  SetOutPath "$INSTDIR"
  CreateShortCut "${BrenvaleStartupShortcut}" "$INSTDIR\brenvale.exe"
!macroend

Function BrenvaleStartAtLogin
  !insertmacro BrenvaleInCurrentUserContext "!insertmacro BrenvaleCreateStartupShortcut"
FunctionEnd

; At the end of the install section, before the finish page: the box's text in the installer's
; language (the Chinese one only where that language is Chinese, since the finish page's texts
; pass through an ANSI file), and the shortcut at once when the command line asked for it.
!macro BrenvaleStartAtLoginOnRequest
  StrCpy $BrenvaleStartAtLoginText "Start Brenvale at login"
  StrCmp $LANGUAGE ${LANG_SIMPCHINESE} 0 +2
    StrCpy $BrenvaleStartAtLoginText "登录时启动 Brenvale"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/STARTUP" $R1
  IfErrors +2
    Call BrenvaleStartAtLogin
!macroend

; In the uninstall section; nothing happens when the shortcut is not there.
!macro BrenvaleRemoveStartupShortcut
  !insertmacro BrenvaleInCurrentUserContext `Delete "${BrenvaleStartupShortcut}"`
!macroend
