; The Windows installer of ЭРН (makensis, Debian's nsis). packaging/windows/CMakeLists.txt runs
;   makensis -INPUTCHARSET UTF8 -DERN_VERSION=0.1.0 -DERN_VERSION_MAJOR=0 -DERN_VERSION_MINOR=1
;            -DERN_VERSION_PATCH=0 -DERN_PROGRAMS=<folder> -DERN_OUTFILE=<setup.exe>
;            [-DERN_WINDOW] [-DERN_ICON=<ern.ico>] ern.nsi
; ERN_PROGRAMS holds ern-batch.exe and, with ERN_WINDOW, the window ern.exe.
;
; It puts the programs into "Program Files\ERN" with the uninstaller uninstall.exe beside them,
; enters ЭРН in Windows' list of installed programs, and puts a shortcut to the window into the
; Start menu of all users. The window works in its current folder, so the shortcut starts it in
; the working folder, chosen on a page of its own (by default "ЭРН" in the public documents).
;
; Silent:  setup.exe /S [/WORKFOLDER=folder] [/WATCH] [/D=installation folder, last and unquoted]
;          (/WORKFOLDER="a b" and "/WORKFOLDER=a b" for a folder with blanks)
;          uninstall.exe /S
; A working folder that is missing is made, with the folder ОТЧЕТЫ in it, so that the window's first
; start finds a folder ready for reports. The uninstaller takes away what the installer made: the
; working folder, ОТЧЕТЫ and the folders above it that the installer made too, each only where it
; is still empty; reports and output files are never touched. Its own copy in the temporary folder
; goes at Windows' next start.
; /WATCH, or the page "Служба ЭРН", installs the service ern-watch over the working folder (the end
; of this file).

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "ЭРН"
!define PUBLISHER "ERN maintainers"
!define REPORTS "ОТЧЕТЫ"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ERN"
!define SHORTCUT "$SMPROGRAMS\ЭРН.lnk"

Name "${PRODUCT} ${ERN_VERSION}"
OutFile "${ERN_OUTFILE}"
InstallDir "$PROGRAMFILES\ERN"
ShowInstDetails show
BrandingText "${PRODUCT} ${ERN_VERSION}"
ShowUninstDetails show

Var WorkFolder

!define MUI_ABORTWARNING
!ifdef ERN_ICON
  !define MUI_ICON "${ERN_ICON}"
  !define MUI_UNICON "${ERN_ICON}"
!endif
!define MUI_WELCOMEPAGE_TEXT "Программа установит на компьютер ${PRODUCT} ${ERN_VERSION}: окно ЭРН, которое сортирует записи разговоров из отчетов АТС по выходным файлам, и ern-batch.exe, который делает то же без окна (по расписанию, из сценариев).$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!ifdef ERN_WINDOW
  ; The working folder: a directory page of its own, since the Modern UI's page would ask for it
  ; with the installation folder's browse prompt and show disk space, which means nothing for a
  ; folder of reports.
  PageEx directory
    PageCallbacks WorkFolderPage WorkFolderShow
    Caption " "
    DirText "Окно ЭРН работает в своей текущей папке: в ней папки АТС с паспортами pasport.dat и папка ${REPORTS} с отчетами. Ярлык ЭРН в меню «Пуск» открывает окно в этой папке. Папка, которой еще нет, будет создана вместе с папкой ${REPORTS}." \
      "Рабочая папка" "$(^BrowseBtn)" "Укажите рабочую папку ЭРН (в ней папки АТС и папка ${REPORTS}):"
    DirVar $WorkFolder
  PageExEnd
!endif
Page custom WatchPage WatchPageLeave  ; the service ern-watch (at the end of this file)
!insertmacro MUI_PAGE_INSTFILES
!ifdef ERN_WINDOW
  !define MUI_FINISHPAGE_TEXT "${PRODUCT} ${ERN_VERSION} установлен.$\r$\n$\r$\nЯрлык «ЭРН» в меню «Пуск» открывает окно в рабочей папке:$\r$\n$WorkFolder$\r$\n$\r$\nОтчеты АТС кладите в ее папку ${REPORTS}."
!else
  !define MUI_FINISHPAGE_TEXT "${PRODUCT} ${ERN_VERSION} установлен: ern-batch.exe в папке$\r$\n$INSTDIR"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${ERN_VERSION_MAJOR}.${ERN_VERSION_MINOR}.${ERN_VERSION_PATCH}.0"
VIFileVersion "${ERN_VERSION_MAJOR}.${ERN_VERSION_MINOR}.${ERN_VERSION_PATCH}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${PRODUCT} ${ERN_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${ERN_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${ERN_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© 2026 ERN maintainers"

; The value of /WORKFOLDER= on the command line, in each quoting that callers give it: cmd.exe
; passes /WORKFOLDER="D:\a b" as typed, PowerShell and CreateProcess callers "/WORKFOLDER=D:\a b".
; Empty where the option is missing.
Function WorkFolderOption
  Push $0  ; the command line after the program
  Push $1  ; its length
  Push $2  ; the position
  Push $3  ; the character that ends the value
  Push $4  ; the value
  Push $5  ; one character
  ${GetParameters} $0
  StrLen $1 $0
  StrCpy $2 0
  StrCpy $4 ""
  ${DoWhile} $2 < $1
    StrCpy $5 $0 12 $2
    ${If} $5 == "/WORKFOLDER="
      ; The value ends at a quote where one stands before the option or at the value's start,
      ; else at the next blank.
      StrCpy $3 " "
      ${If} $2 > 0
        IntOp $5 $2 - 1
        StrCpy $5 $0 1 $5
        ${If} $5 == '"'
          StrCpy $3 '"'
        ${EndIf}
      ${EndIf}
      IntOp $2 $2 + 12
      StrCpy $5 $0 1 $2
      ${If} $5 == '"'
        StrCpy $3 '"'
        IntOp $2 $2 + 1
      ${EndIf}
      ${DoWhile} $2 < $1
        StrCpy $5 $0 1 $2
        ${IfThen} $5 == $3 ${|} ${Break} ${|}
        StrCpy $4 "$4$5"
        IntOp $2 $2 + 1
      ${Loop}
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ; The value on the stack, every register as it was.
  Pop $5
  Exch $4
  Exch
  Pop $3
  Exch
  Pop $2
  Exch
  Pop $1
  Exch
  Pop $0
FunctionEnd

Function .onInit
  SetShellVarContext all
  StrCpy $WorkFolder "$DOCUMENTS\${PRODUCT}"
  Call WorkFolderOption
  Pop $0
  ${If} $0 != ""
    StrCpy $WorkFolder $0
  ${EndIf}
FunctionEnd

!ifdef ERN_WINDOW
Function WorkFolderPage
  !insertmacro MUI_HEADER_TEXT "Рабочая папка" "Папка, в которой окно ЭРН обрабатывает отчеты."
FunctionEnd

; The space that the programs need and the space free on the drive mean nothing for the working
; folder: the page shows neither.
Function WorkFolderShow
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $1 $0 1023
  ShowWindow $1 ${SW_HIDE}
  GetDlgItem $1 $0 1024
  ShowWindow $1 ${SW_HIDE}
FunctionEnd
!endif

; The folder on the stack without a backslash at its end (a drive's root keeps its own).
Function WithoutEndSlash
  Exch $0
  Push $1
  ${Do}
    StrLen $1 $0
    ${IfThen} $1 <= 3 ${|} ${Break} ${|}
    StrCpy $1 $0 1 -1
    ${IfThen} $1 != "\" ${|} ${Break} ${|}
    StrCpy $0 $0 -1
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; The outermost folder of the path on the stack that does not exist yet (the path itself where
; its parent exists): CreateDirectory makes every folder from there down.
Function FirstMissingFolder
  Exch $0
  Push $1
  ${Do}
    ${GetParent} $0 $1
    ${If} $1 == ""
    ${OrIf} ${FileExists} "$1\*.*"
      ${Break}
    ${EndIf}
    StrCpy $0 $1
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; A service of an earlier installation runs the program about to be replaced: it stops first.
Section "-StopWatchService"
  Call StopWatchService
SectionEnd

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${ERN_PROGRAMS}\ern-batch.exe"
  !ifdef ERN_WINDOW
    File "${ERN_PROGRAMS}\ern.exe"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !ifdef ERN_WINDOW
    ; CreateShortcut makes the output folder the shortcut's working folder ("Start in").
    Push $WorkFolder
    Call WithoutEndSlash
    Pop $WorkFolder
    ${IfNot} ${FileExists} "$WorkFolder\*.*"
      Push $WorkFolder
      Call FirstMissingFolder
      Pop $0
      CreateDirectory "$WorkFolder\${REPORTS}"
      WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedWorkFolder" "$WorkFolder"
      WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedWorkFolderTop" "$0"
    ${EndIf}
    SetOutPath "$WorkFolder"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\ern.exe" "" "$INSTDIR\ern.exe" 0
    SetOutPath "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ern.exe"
  !endif

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${ERN_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.RemoveWatchService  ; before its program goes
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\ern.exe"
  Delete "$INSTDIR\ern-batch.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; What the installer made, each folder only where it is empty: a working folder in use keeps
  ; everything. ОТЧЕТЫ first, then the working folder, then the folders above it up to the
  ; outermost one that the installer made (an installation before that one noted none of them).
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedWorkFolder"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "CreatedWorkFolderTop"
  ${If} $0 != ""
    StrLen $2 $1
    StrCpy $3 $0 $2
    ${If} $1 == ""
    ${OrIf} $3 != $1
      StrCpy $1 $0
    ${EndIf}
    RMDir "$0\${REPORTS}"
    ${Do}
      ClearErrors
      RMDir "$0"
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      ${IfThen} $0 == $1 ${|} ${Break} ${|}
      ${GetParent} $0 $0
      ${IfThen} $0 == "" ${|} ${Break} ${|}
    ${Loop}
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The uninstaller runs as a copy of itself in the temporary folder, and a running program cannot
  ; delete itself: Windows removes the copy at its next start.
  ${If} $EXEDIR != $INSTDIR
    Delete /REBOOTOK "$EXEPATH"
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
SectionEnd

; ---------------------------------------------------------------------------------------------
; The service ern-watch: ern-batch.exe --service, the watcher over the working folder, which sorts
; every report as it lands in ОТЧЕТЫ. Installed where the page "Служба ЭРН" has its box ticked,
; or silently with /WATCH; it starts with Windows, runs as LocalService (a built-in account with
; a user's rights, which gets the right to change the working folder, and no more), starts again
; a minute after a failure, and writes its log to ern-watch.log in the working folder. A service
; of an earlier installation is stopped before its program is replaced and started again after
; (silently it is kept as it was; on the page, an untick removes it). The uninstaller stops and
; removes it; its log stays with the working folder.

!include nsDialogs.nsh

!define WATCH_SERVICE "ern-watch"
!define WATCH_NAME "ЭРН: обработка отчетов"
; LocalService, by its SID: the same in every language of Windows.
!define LOCAL_SERVICE "*S-1-5-19"

Var Watch          ; 1: the service is to be installed
Var WatchAsked     ; 1: the page or /WATCH has said so
Var WatchWasThere  ; 1: a service of an earlier installation was there
Var WatchCheckBox
Var WatchFolderBox

; /WATCH on the command line.
Function WatchOption
  Push $0
  Push $1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/WATCH" $1
  ${IfNot} ${Errors}
    StrCpy $Watch 1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Whether the service is installed: 1 or 0 on the stack.
!macro WatchServiceThere un
  Function ${un}WatchServiceThere
    Push $0
    nsExec::Exec '"$SYSDIR\sc.exe" query ${WATCH_SERVICE}'
    Pop $0
    ${If} $0 == 0
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
    Exch $0
  FunctionEnd
!macroend
!insertmacro WatchServiceThere ""
!insertmacro WatchServiceThere "un."

; Stops the service and takes it away: net stop waits until the run under way has ended.
!macro RemoveWatchService un
  Function ${un}RemoveWatchService
    Call ${un}WatchServiceThere
    Pop $0
    ${If} $0 == 1
      DetailPrint "Остановка и удаление службы ${WATCH_SERVICE}"
      nsExec::ExecToLog '"$SYSDIR\net.exe" stop ${WATCH_SERVICE}'
      Pop $0
      nsExec::ExecToLog '"$SYSDIR\sc.exe" delete ${WATCH_SERVICE}'
      Pop $0
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro RemoveWatchService ""
!insertmacro RemoveWatchService "un."

Function StopWatchService
  ${If} ${Silent}
    Call WatchOption
  ${EndIf}
  Call WatchServiceThere
  Pop $WatchWasThere
  ${If} $WatchWasThere == 1
    DetailPrint "Остановка службы ${WATCH_SERVICE}"
    nsExec::ExecToLog '"$SYSDIR\net.exe" stop ${WATCH_SERVICE}'
    Pop $0
  ${EndIf}
FunctionEnd

Function WatchPage
  ${If} $WatchAsked != 1
    StrCpy $WatchAsked 1
    Call WatchOption
    ; A service of an earlier installation: the box stays ticked.
    Call WatchServiceThere
    Pop $0
    ${If} $0 == 1
      StrCpy $Watch 1
    ${EndIf}
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Служба ЭРН" "Обработка отчетов по мере их поступления, без окна."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 48u "Служба ${WATCH_SERVICE} запускается вместе с Windows и обрабатывает каждый отчет, поступивший в папку ОТЧЕТЫ рабочей папки, так же, как кнопка «Обработка» окна ЭРН. Окно и другие запуски работают в той же папке между ее обработками. Протокол службы — файл ern-watch.log в рабочей папке."
  Pop $0
  ${NSD_CreateCheckbox} 0 52u 100% 12u "Установить службу ЭРН"
  Pop $WatchCheckBox
  ${If} $Watch == 1
    ${NSD_Check} $WatchCheckBox
  ${EndIf}
  ${NSD_CreateLabel} 0 70u 100% 10u "Рабочая папка:"
  Pop $0
  ${NSD_CreateDirRequest} 0 82u 79% 12u "$WorkFolder"
  Pop $WatchFolderBox
  ${NSD_CreateBrowseButton} 81% 81u 18% 14u "Обзор..."
  Pop $0
  ${NSD_OnClick} $0 WatchBrowse
  nsDialogs::Show
FunctionEnd

Function WatchBrowse
  Pop $0  ; the button
  ${NSD_GetText} $WatchFolderBox $0
  nsDialogs::SelectFolderDialog "Рабочая папка" $0
  Pop $0
  ${If} $0 != error
    ${NSD_SetText} $WatchFolderBox $0
  ${EndIf}
FunctionEnd

Function WatchPageLeave
  ${NSD_GetState} $WatchCheckBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Watch 1
  ${Else}
    StrCpy $Watch 0
  ${EndIf}
  ${NSD_GetText} $WatchFolderBox $0
  ${If} $0 != ""
    StrCpy $WorkFolder $0
  ${EndIf}
FunctionEnd

Function InstallWatchService
  ; A missing working folder is made as the window's is (with ОТЧЕТЫ), and noted for the
  ; uninstaller the same way.
  Push $WorkFolder
  Call WithoutEndSlash
  Pop $WorkFolder
  ${IfNot} ${FileExists} "$WorkFolder\*.*"
    Push $WorkFolder
    Call FirstMissingFolder
    Pop $0
    CreateDirectory "$WorkFolder\${REPORTS}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedWorkFolder" "$WorkFolder"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedWorkFolderTop" "$0"
  ${EndIf}
  ; The folder as the service's command line gets it: a drive's root keeps its backslash, which
  ; would escape the closing quote.
  StrCpy $1 "$WorkFolder"
  StrCpy $0 $1 1 -1
  ${If} $0 == "\"
    StrCpy $1 "$1."
  ${EndIf}
  StrCpy $2 '\"$INSTDIR\ern-batch.exe\" --service --mode both \"$1\"'
  ${If} $WatchWasThere == 1
    nsExec::ExecToLog '"$SYSDIR\sc.exe" config ${WATCH_SERVICE} binPath= "$2" start= auto obj= "NT AUTHORITY\LocalService" DisplayName= "${WATCH_NAME}"'
  ${Else}
    nsExec::ExecToLog '"$SYSDIR\sc.exe" create ${WATCH_SERVICE} binPath= "$2" start= auto obj= "NT AUTHORITY\LocalService" DisplayName= "${WATCH_NAME}"'
  ${EndIf}
  Pop $0
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION|MB_OK "Службу ${WATCH_SERVICE} установить не удалось (sc.exe: $0). Программы установлены; службу можно установить вручную (README)." /SD IDOK
    Return
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" description ${WATCH_SERVICE} "Обрабатывает отчеты АТС рабочей папки $WorkFolder по мере их поступления (ern-batch.exe --service)."'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\sc.exe" failure ${WATCH_SERVICE} reset= 86400 actions= restart/60000'
  Pop $0
  ; A stop with an error code of its own (a working folder not there yet at the start, on a drive
  ; that comes later) counts as a failure too, not only a crash. (Not known to Wine's sc.exe.)
  nsExec::ExecToLog '"$SYSDIR\sc.exe" failureflag ${WATCH_SERVICE} 1'
  Pop $0
  ; LocalService may change the working folder and what is in it.
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$1" /grant "${LOCAL_SERVICE}:(OI)(CI)M"'
  Pop $0
  ${If} $0 != 0
    DetailPrint "icacls.exe: $0: службе может не хватить прав на рабочую папку"
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\net.exe" start ${WATCH_SERVICE}'
  Pop $0
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION|MB_OK "Служба ${WATCH_SERVICE} установлена, но не запустилась (net.exe: $0); она запустится вместе с Windows." /SD IDOK
  ${EndIf}
FunctionEnd

Section "-WatchService"
  SetShellVarContext all
  ${If} $Watch == 1
    Call InstallWatchService
  ${ElseIf} $WatchWasThere == 1
    ${If} ${Silent}
      ; Kept as it was, with the new program.
      nsExec::ExecToLog '"$SYSDIR\net.exe" start ${WATCH_SERVICE}'
      Pop $0
    ${Else}
      Call RemoveWatchService
    ${EndIf}
  ${EndIf}
SectionEnd
