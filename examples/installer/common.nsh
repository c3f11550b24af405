; What the sample installers share: the settings every package for the
; Halvard HV-24 Skylark makes, the check of the folder the user picks, and
; the steps that fail an install or run cfgmerge.exe. Include it first:
;
;   !include common.nsh
;
; The folder the user picks is the aircraft's own, which holds its
; aircraft.cfg; in a package of the newer simulators (a folder in their
; Community folder with a manifest.json and a layout.json), define AIRCRAFT
; first, the aircraft's folder within the package
; (-DAIRCRAFT=SimObjects\Airplanes\NAME): the user then picks the package's
; folder, and AIRCRAFT_DIR is the aircraft's.

Unicode true
!ifndef TARGET
  !define TARGET x86-unicode
!endif
Target ${TARGET}
!ifndef CFGMERGE_EXE
  !error "Name the cfgmerge.exe to install: -DCFGMERGE_EXE=path"
!endif

!include LogicLib.nsh

; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
!define MOVE_REPLACING_DURABLY 9

; As the user who runs it: the aircraft folder is the user's, and so are the
; uninstall entry and, where Osterlin.exe runs, its record of its path and
; window position.
RequestExecutionLevel user
; cfgmerge.exe writes its messages in UTF-8 (its own code page), and nsExec
; reads them in the installer's code page: make that UTF-8 too, so that a
; message naming a folder in any script reads right (Windows 10 1903 and
; later; older systems keep theirs).
ManifestAppendCustomString "/assembly/application/windowsSettings" \
  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>'
!ifdef AIRCRAFT
  !define AIRCRAFT_DIR "$INSTDIR\${AIRCRAFT}"
  InstallDir "C:\Flight Sim\Community\halvard-hv24-liveries"
  DirText "Pick the package of the Halvard HV-24 Skylark's liveries in the Community folder: the one that holds its manifest.json and layout.json."
!else
  !define AIRCRAFT_DIR "$INSTDIR"
  InstallDir "C:\Flight Sim\SimObjects\Airplanes\Halvard HV-24"
  DirText "Pick the folder of the Halvard HV-24 Skylark: the one that holds its aircraft.cfg."
!endif
ShowInstDetails show
ShowUninstDetails show

; Fail MESSAGE: tells the user (in a box; in silent mode in the details
; only), sets the exit status to 2 and ends the install, after which
; .onInstFailed undoes what the install did.
!macro Fail message
  DetailPrint "${message}"
  MessageBox MB_OK|MB_ICONSTOP "${message}" /SD IDOK
  SetErrorLevel 2
  Abort
!macroend

; FolderFault: sets $R0 to what is wrong with $INSTDIR as the folder to
; install into, or to "" when nothing is: AIRCRAFT_DIR must hold an
; aircraft.cfg, and a package (AIRCRAFT) its manifest.json and layout.json,
; without which cfgmerge.exe would keep no layout true there.
!macro FolderFault
  StrCpy $R0 ""
  ${IfNot} ${FileExists} "${AIRCRAFT_DIR}\aircraft.cfg"
    !ifdef AIRCRAFT
      StrCpy $R0 "$INSTDIR holds no ${AIRCRAFT}\aircraft.cfg: pick the package's own folder."
    !else
      StrCpy $R0 "$INSTDIR holds no aircraft.cfg: pick the aircraft's own folder."
    !endif
  !ifdef AIRCRAFT
  ${ElseIfNot} ${FileExists} "$INSTDIR\manifest.json"
  ${OrIfNot} ${FileExists} "$INSTDIR\layout.json"
    StrCpy $R0 "$INSTDIR holds no manifest.json and layout.json: pick the package's own folder."
  !endif
  ${EndIf}
!macroend

; RequireAircraftFolder: fails the install unless $INSTDIR is a folder to
; install into (FolderFault). Silent installs pass no folder page on the way
; in. Ahead of SetOutPath, which would make a folder that is not there.
!macro RequireAircraftFolder
  !insertmacro FolderFault
  ${If} $R0 != ""
    !insertmacro Fail "$R0"
  ${EndIf}
!macroend

; The install button stays disabled until the folder is one to install into.
Function .onVerifyInstDir
  Push $R0
  !insertmacro FolderFault
  ${If} $R0 != ""
    Pop $R0
    Abort
  ${EndIf}
  Pop $R0
FunctionEnd

; Cfgmerge EXE ARGS: runs cfgmerge.exe without a console window and waits
; for it. Sets $0 to its exit status (0 done, 1 not done, 2 a wrong command
; line) and $1 to what it printed: on failure one line naming the file and
; the cause, after any warnings; when it could not be started at all, $0 is
; "error" and $1 says so.
!macro Cfgmerge exe args
  nsExec::ExecToStack '"${exe}" ${args}'
  Pop $0
  Pop $1
  ${If} $0 == "error"
    StrCpy $1 "${exe} could not be started."
  ${EndIf}
!macroend

; CfgmergeAskedFirst EXE ARGS: Cfgmerge with ARGS and --dry-run first, and
; with ARGS only when the dry run foresees no failure; $0 and $1 as
; Cfgmerge sets them, $1 of a failed dry run cut to its line "cfgmerge:
; would fail: ...". For a write in a package of the newer simulators:
; cfgmerge.exe replaces aircraft.cfg first and the package's layout.json
; and manifest.json after it, and when only those cannot be replaced (held
; open by the simulator) it ends with 1 and aircraft.cfg already changed;
; the dry run sees that coming and changes nothing. Uses $R0 to $R2.
!macro CfgmergeAskedFirst exe args
  !insertmacro Cfgmerge "${exe}" '--dry-run ${args}'
  ${If} $0 == 0
    !insertmacro Cfgmerge "${exe}" '${args}'
  ${ElseIf} $0 != "error"
    !insertmacro WouldFailLine
  ${EndIf}
!macroend

; WouldFailLine: $1 cut to its line that begins "cfgmerge: would fail: ",
; where it has one. Uses $R0 to $R2.
!macro WouldFailLine
  StrLen $R2 "cfgmerge: would fail: "
  StrCpy $R0 0
  ${Do}
    StrCpy $R1 $1 $R2 $R0
    ${IfThen} $R1 == "" ${|} ${Break} ${|}
    ${IfThen} $R1 == "cfgmerge: would fail: " ${|} ${Break} ${|}
    IntOp $R0 $R0 + 1
  ${Loop}
  ${If} $R1 != ""
    StrCpy $1 $1 "" $R0
    StrCpy $R0 0
    ${Do}
      StrCpy $R1 $1 1 $R0
      ${IfThen} $R1 == "" ${|} ${Break} ${|}
      ${IfThen} $R1 == "$\r" ${|} ${Break} ${|}
      ${IfThen} $R1 == "$\n" ${|} ${Break} ${|}
      IntOp $R0 $R0 + 1
    ${Loop}
    StrCpy $1 $1 $R0
  ${EndIf}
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

; WriteUninstallEntry KEY NAME UNINSTALLER: the entry in the list of
; installed programs, for this user, of the package NAME installed in
; $INSTDIR, whose uninstaller there is UNINSTALLER.
!macro WriteUninstallEntry key name uninstaller
  WriteRegStr HKCU "${key}" "DisplayName" "${name}"
  WriteRegStr HKCU "${key}" "Publisher" "Tarnwick"
  WriteRegStr HKCU "${key}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${key}" "UninstallString" '"$INSTDIR\${uninstaller}"'
  WriteRegStr HKCU "${key}" "QuietUninstallString" '"$INSTDIR\${uninstaller}" /S'
  WriteRegDWORD HKCU "${key}" "NoModify" 1
  WriteRegDWORD HKCU "${key}" "NoRepair" 1
!macroend

; DeleteUninstallEntry KEY: removes the entry when it is the one of this
; folder's install; one that an install of the same package into another
; folder wrote since stays. Uses $0.
!macro DeleteUninstallEntry key
  ReadRegStr $0 HKCU "${key}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey HKCU "${key}"
  ${EndIf}
!macroend
