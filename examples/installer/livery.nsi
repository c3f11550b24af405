; A sample livery installer built on Osterlin: the "Polar Survey" livery of
; the Halvard HV-24 Skylark. Into the aircraft folder the user picks it
; installs the livery's texture folder, an updated core.cfg that holds the
; livery's [fltsim.3] section, Osterlin.exe and cfgmerge.exe; it rebuilds
; aircraft.cfg with cfgmerge.exe (checked; the old file is kept as
; aircraft.cfg.bak) and then runs Osterlin.exe, which shows the progress
; window and records its path and position. Its uninstaller puts the folder
; back as it was. README.md beside this file says more.
;
;   makensis -DOSTERLIN_EXE=Osterlin.exe -DCFGMERGE_EXE=cfgmerge.exe
;            [-DTARGET=amd64-unicode] [-DOUTFILE=Setup.exe] livery.nsi
;
; TARGET x86-unicode (the default) makes a 32-bit installer, which runs on
; every Windows: ship it with the 32-bit programs. amd64-unicode makes a
; 64-bit one for the 64-bit programs (the tests run it under 64-bit Wine).
; Unattended: Setup.exe /S /D=C:\path\to\the\aircraft (no quotes, even with
; blanks; /D last); exit status 0 when installed, 2 when not.

Unicode true
!ifndef TARGET
  !define TARGET x86-unicode
!endif
Target ${TARGET}
!ifndef OSTERLIN_EXE
  !error "Name the Osterlin.exe to install: -DOSTERLIN_EXE=path"
!endif
!ifndef CFGMERGE_EXE
  !error "Name the cfgmerge.exe to install: -DCFGMERGE_EXE=path"
!endif
!ifndef OUTFILE
  !define OUTFILE "HV24-PolarSurvey-Setup.exe"
!endif

!include LogicLib.nsh

!define LIVERY "Polar Survey"
!define PACKAGE "Halvard HV-24 ${LIVERY} livery"
!define TEXTURE "texture.polar"
!define UNINSTALLER "Uninstall ${LIVERY} livery.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PACKAGE}"
; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
!define MOVE_REPLACING_DURABLY 9

Name "${PACKAGE}"
OutFile "${OUTFILE}"
; As the user who runs it: Osterlin.exe records its path and window position
; for that user.
RequestExecutionLevel user
; cfgmerge.exe writes its messages in UTF-8 (its own code page), and nsExec
; reads them in the installer's code page: make that UTF-8 too, so that a
; message naming a folder in any script reads right (Windows 10 1903 and
; later; older systems keep theirs).
ManifestAppendCustomString "/assembly/application/windowsSettings" \
  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>'
InstallDir "C:\Flight Sim\SimObjects\Airplanes\Halvard HV-24"
DirText "Pick the folder of the Halvard HV-24 Skylark: the one that holds its aircraft.cfg."
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Changing     ; 1 once this install has begun to change the folder
Var KeptCoreCfg  ; 1 once the aircraft's own core.cfg is kept as core.cfg.bak
Var HadBackup    ; 1 when an aircraft.cfg.bak was there before

; Fail MESSAGE: tells the user (in a box; in silent mode in the details
; only), sets the exit status to 2 and ends the install, after which
; .onInstFailed puts the folder back as it was.
!macro Fail message
  DetailPrint "${message}"
  MessageBox MB_OK|MB_ICONSTOP "${message}" /SD IDOK
  SetErrorLevel 2
  Abort
!macroend

; MoveReplacing FROM TO: moves FROM over TO in one step, replacing TO, and
; returns once the move is on disk, as cfgmerge replaces its files. Leaves
; on the stack what nsExec::ExecToStack leaves: a status, 0 when it moved,
; and under it what went wrong. Uses $0 and $1.
!macro MoveReplacing from to
  System::Call 'kernel32::MoveFileExW(w "${from}", w "${to}", i ${MOVE_REPLACING_DURABLY}) i .r0 ?e'
  Pop $1  ; the system's error code
  ${If} $0 = 0
    Push "${from} could not be moved over ${to} (Windows error $1)"
    Push $1
  ${Else}
    Push ""
    Push 0
  ${EndIf}
!macroend

; The install button stays disabled until the folder holds an aircraft.cfg.
Function .onVerifyInstDir
  ${IfNot} ${FileExists} "$INSTDIR\aircraft.cfg"
    Abort
  ${EndIf}
FunctionEnd

Section "Livery"
  SetOutPath "$INSTDIR"
  ; Silent installs pass no folder check on the way in.
  ${IfNot} ${FileExists} "$INSTDIR\aircraft.cfg"
    !insertmacro Fail "$INSTDIR holds no aircraft.cfg: pick the aircraft's own folder."
  ${EndIf}

  ; Installed here before: that install's uninstaller first puts the folder
  ; back, so that the backups below hold the folder as it was before either.
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    DetailPrint "Removing the earlier install of this livery"
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR' $0
    ${If} $0 != 0
      !insertmacro Fail "The earlier install of this livery could not be removed (status $0)."
    ${EndIf}
    Delete "$INSTDIR\${UNINSTALLER}"
  ${EndIf}

  StrCpy $Changing 1
  ${If} ${FileExists} "$INSTDIR\aircraft.cfg.bak"
    StrCpy $HadBackup 1
  ${EndIf}
  ; The aircraft's own core.cfg makes way for the package's; the uninstaller
  ; puts it back.
  ${If} ${FileExists} "$INSTDIR\core.cfg"
    !insertmacro MoveReplacing "$INSTDIR\core.cfg" "$INSTDIR\core.cfg.bak"
    Pop $0
    Pop $1
    ${If} $0 != 0
      !insertmacro Fail "The aircraft's core.cfg could not be kept: $1"
    ${EndIf}
    StrCpy $KeptCoreCfg 1
  ${Else}
    Delete "$INSTDIR\core.cfg.bak"  ; not ours: the uninstaller would put it in place
  ${EndIf}

  ClearErrors
  File "package\core.cfg"
  File /r "package\${TEXTURE}"
  File "/oname=Osterlin.exe" "${OSTERLIN_EXE}"
  File "/oname=cfgmerge.exe" "${CFGMERGE_EXE}"
  ${If} ${Errors}
    !insertmacro Fail "The livery's files could not all be written to $INSTDIR."
  ${EndIf}

  ; The rebuild, checked: the old aircraft.cfg is kept as aircraft.cfg.bak,
  ; and on failure aircraft.cfg keeps its old text.
  DetailPrint "Rebuilding aircraft.cfg"
  nsExec::ExecToStack '"$INSTDIR\cfgmerge.exe" --backup "$INSTDIR"'
  Pop $0  ; exit status: 0 rebuilt, 1 not ("error" when it could not start)
  Pop $1  ; what it printed: on failure one line naming the file and the cause
  ${If} $0 != 0
    !insertmacro Fail "aircraft.cfg could not be rebuilt, so the livery was not installed.$\r$\n$\r$\n$1"
  ${EndIf}

  ; The progress window, which also records Osterlin's path and the window's
  ; position for the user. Its own merge is a second run on the same files,
  ; which changes nothing, as core.cfg begins with [General].
  ExecWait '"$INSTDIR\Osterlin.exe"'

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PACKAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnwick"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; After a failed or abandoned install: the folder as it was before (an
; aircraft.cfg.bak that was there already now holds the same text as
; aircraft.cfg, which cfgmerge --backup wrote over it).
Function .onInstFailed
  ${If} $Changing != 1
    Return
  ${EndIf}
  RMDir /r "$INSTDIR\${TEXTURE}"
  Delete "$INSTDIR\Osterlin.exe"
  Delete "$INSTDIR\cfgmerge.exe"
  ${If} $KeptCoreCfg == 1
    !insertmacro MoveReplacing "$INSTDIR\core.cfg.bak" "$INSTDIR\core.cfg"
    Pop $0
    Pop $1
    ${If} $0 != 0
      MessageBox MB_OK|MB_ICONEXCLAMATION "$1" /SD IDOK
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\core.cfg"
  ${EndIf}
  ${If} $HadBackup != 1
    Delete "$INSTDIR\aircraft.cfg.bak"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; aircraft.cfg first: should it fail (the simulator holding it open),
  ; nothing has changed yet and the uninstall can simply be run again.
  ${If} ${FileExists} "$INSTDIR\aircraft.cfg.bak"
    DetailPrint "Putting back the aircraft.cfg from before the livery"
    ; In one step, under the lock that merges take, keeping the old
    ; permissions; the backup goes only once aircraft.cfg holds its text.
    nsExec::ExecToStack '"$INSTDIR\cfgmerge.exe" --restore "$INSTDIR"'
    Pop $0  ; 0 when aircraft.cfg holds its old text again
    Pop $1  ; else what went wrong, one line naming the file and the cause
    ${If} $0 != 0
      DetailPrint "$1"
      MessageBox MB_OK|MB_ICONSTOP "aircraft.cfg could not be put back, so the livery was not removed.$\r$\n$\r$\n$1" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${Else}
    DetailPrint "No aircraft.cfg.bak: aircraft.cfg stays as it is"
  ${EndIf}

  ; core.cfg: the aircraft's own again, or none, as before the install.
  ${If} ${FileExists} "$INSTDIR\core.cfg.bak"
    !insertmacro MoveReplacing "$INSTDIR\core.cfg.bak" "$INSTDIR\core.cfg"
    Pop $0
    Pop $1
    ${If} $0 != 0
      MessageBox MB_OK|MB_ICONSTOP "The aircraft's core.cfg could not be put back.$\r$\n$\r$\n$1" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\core.cfg"
  ${EndIf}

  RMDir /r "$INSTDIR\${TEXTURE}"
  Delete "$INSTDIR\Osterlin.exe"
  Delete "$INSTDIR\cfgmerge.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
