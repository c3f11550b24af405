; A sample installer for an update of the aircraft itself, built on
; Osterlin: the "flight model update" of the Halvard HV-24 Skylark, which
; brings a new core.cfg (the aircraft's sections from [General] on: flight
; model, weights) and no liveries. Into the aircraft folder the user picks it
; installs that core.cfg (the aircraft's own is kept as core.cfg.bak),
; Osterlin.exe and cfgmerge.exe; it rebuilds aircraft.cfg with cfgmerge.exe
; (checked; the old file is kept as aircraft.cfg.bak) and then runs
; Osterlin.exe, which shows the progress window and records its path and
; position. Its uninstaller puts the folder back as it was. README.md beside
; this file says more.
;
;   makensis -DOSTERLIN_EXE=Osterlin.exe -DCFGMERGE_EXE=cfgmerge.exe
;            [-DTARGET=amd64-unicode] [-DOUTFILE=Setup.exe] core-update.nsi
;
; TARGET x86-unicode (the default) makes a 32-bit installer, which runs on
; every Windows: ship it with the 32-bit programs. amd64-unicode makes a
; 64-bit one for the 64-bit programs (the tests run it under 64-bit Wine).
; PACKAGE_DIR names the folder that holds the core.cfg ("flight-model",
; beside this script).
; Unattended: Setup.exe /S /D=C:\path\to\the\aircraft (no quotes, even with
; blanks; /D last); exit status 0 when installed, 2 when not.

!include common.nsh

!ifndef OSTERLIN_EXE
  !error "Name the Osterlin.exe to install: -DOSTERLIN_EXE=path"
!endif
!ifndef PACKAGE_DIR
  !define PACKAGE_DIR "flight-model"
!endif
!ifndef OUTFILE
  !define OUTFILE "HV24-FlightModel-Setup.exe"
!endif

!define PACKAGE "Halvard HV-24 flight model update"
!define UNINSTALLER "Uninstall HV-24 flight model update.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PACKAGE}"

Name "${PACKAGE}"
OutFile "${OUTFILE}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Changing     ; 1 once this install has begun to change the folder
Var KeptCoreCfg  ; 1 once the aircraft's own core.cfg is kept as core.cfg.bak
Var HadBackup    ; 1 when an aircraft.cfg.bak was there before

Section "Update"
  !insertmacro RequireAircraftFolder
  SetOutPath "$INSTDIR"

  ; Installed here before: that install's uninstaller first puts the folder
  ; back, so that the backups below hold the folder as it was before either.
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    DetailPrint "Removing the earlier install of this update"
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR' $0
    ${If} $0 != 0
      !insertmacro Fail "The earlier install of this update could not be removed (status $0)."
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
  File "${PACKAGE_DIR}\core.cfg"
  File "/oname=Osterlin.exe" "${OSTERLIN_EXE}"
  File "/oname=cfgmerge.exe" "${CFGMERGE_EXE}"
  ${If} ${Errors}
    !insertmacro Fail "The update's files could not all be written to $INSTDIR."
  ${EndIf}

  ; The rebuild, checked: the old aircraft.cfg is kept as aircraft.cfg.bak,
  ; and on failure aircraft.cfg keeps its old text.
  DetailPrint "Rebuilding aircraft.cfg"
  !insertmacro Cfgmerge "$INSTDIR\cfgmerge.exe" '--backup "$INSTDIR"'
  ${If} $0 != 0
    !insertmacro Fail "aircraft.cfg could not be rebuilt, so the update was not installed.$\r$\n$\r$\n$1"
  ${EndIf}

  ; The progress window, which also records Osterlin's path and the window's
  ; position for the user. Its own merge is a second run on the same files,
  ; which changes nothing, as core.cfg begins with [General].
  ExecWait '"$INSTDIR\Osterlin.exe"'

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro WriteUninstallEntry "${UNINSTALL_KEY}" "${PACKAGE}" "${UNINSTALLER}"
SectionEnd

; After a failed or abandoned install: the folder as it was before (an
; aircraft.cfg.bak that was there already now holds the same text as
; aircraft.cfg, which cfgmerge --backup wrote over it).
Function .onInstFailed
  ${If} $Changing != 1
    Return
  ${EndIf}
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
    DetailPrint "Putting back the aircraft.cfg from before the update"
    ; In one step, under the lock that merges take, keeping the old
    ; permissions; the backup goes only once aircraft.cfg holds its text.
    !insertmacro Cfgmerge "$INSTDIR\cfgmerge.exe" '--restore "$INSTDIR"'
    ${If} $0 != 0
      DetailPrint "$1"
      MessageBox MB_OK|MB_ICONSTOP "aircraft.cfg could not be put back, so the update was not removed.$\r$\n$\r$\n$1" /SD IDOK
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

  Delete "$INSTDIR\Osterlin.exe"
  Delete "$INSTDIR\cfgmerge.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro DeleteUninstallEntry "${UNINSTALL_KEY}"
SectionEnd
