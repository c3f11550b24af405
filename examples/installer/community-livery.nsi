; A sample livery installer for a package of the newer simulators, built on
; cfgmerge: the "Aurora Air" livery of the Halvard HV-24 Skylark, for the
; package of its liveries in the Community folder (a folder with a
; manifest.json and a layout.json, the aircraft in SimObjects\Airplanes\NAME;
; examples\community-package is one). Those simulators load only the files
; that layout.json lists. Into the package the user picks it installs the
; livery's texture folder, beside aircraft.cfg, and its uninstaller, and
; then adds the livery's section (community-livery\livery.cfg) to
; aircraft.cfg with cfgmerge.exe --add, checked, which also lists the new
; files in layout.json and counts them in manifest.json. Its uninstaller
; takes the section out again with cfgmerge.exe --remove, removes the files
; and brings the layout up to date with cfgmerge.exe --layout, so that
; packages made from this script can be installed and uninstalled in any
; order. README.md beside this file says more.
;
;   makensis -DCFGMERGE_EXE=cfgmerge.exe [-DTARGET=amd64-unicode]
;            [-DLIVERY=name -DPACKAGE_DIR=folder] [-DOUTFILE=Setup.exe] community-livery.nsi
;
; TARGET x86-unicode (the default) makes a 32-bit installer, which runs on
; every Windows: ship it with the 32-bit cfgmerge.exe. amd64-unicode makes a
; 64-bit one for the 64-bit program (the tests run it under 64-bit Wine).
; Another livery is made from the same script with its own package folder,
; which holds its livery.cfg and its texture folder:
;
;   LIVERY       the livery's name in the installer's texts, the uninstaller's
;                file name and the uninstall entry ("Aurora Air")
;   PACKAGE_DIR  the livery's folder ("community-livery", beside this script)
;   TITLE        the livery's title, by which the uninstaller removes it;
;                by default the title = "..." of livery.cfg, which it must match
;   TEXTURE      its texture folder; by default texture.NAME for the
;                texture = "NAME" of livery.cfg
;   AIRCRAFT     the aircraft's folder within the Community package
;                ("SimObjects\Airplanes\Halvard HV-24 Liveries")
;   OUTFILE      the installer ("HV24-AuroraAir-Setup.exe")
;
; Unattended: Setup.exe /S /D=C:\path\to\the\package (no quotes, even with
; blanks; /D last); exit status 0 when installed, 2 when not.

!ifndef AIRCRAFT
  !define AIRCRAFT "SimObjects\Airplanes\Halvard HV-24 Liveries"
!endif
!include common.nsh

!ifndef LIVERY
  !define LIVERY "Aurora Air"
!endif
!ifndef PACKAGE_DIR
  !define PACKAGE_DIR "community-livery"
!endif
!ifndef OUTFILE
  !define OUTFILE "HV24-AuroraAir-Setup.exe"
!endif

; The livery's section, as its author wrote it: one [FLTSIM.N] of any
; number, with its title = "..." and texture = "..." lines.
!define LIVERY_CFG "${PACKAGE_DIR}\livery.cfg"
!if ! /FileExists "${LIVERY_CFG}"
  !error "${LIVERY_CFG}: no such file; the livery's folder holds its livery.cfg"
!endif
!searchparse /noerrors /ignorecase /file "${LIVERY_CFG}" `title = "` LIVERY_CFG_TITLE `"`
!searchparse /noerrors /ignorecase /file "${LIVERY_CFG}" `texture = "` LIVERY_CFG_TEXTURE `"`

; The title the uninstaller passes to cfgmerge.exe --remove: the one of
; livery.cfg, which --add puts into aircraft.cfg.
!ifndef LIVERY_CFG_TITLE
  !error `${LIVERY_CFG}: no line title = "...", the livery's title`
!endif
!ifdef TITLE
  !if "${TITLE}" != "${LIVERY_CFG_TITLE}"
    !error "TITLE is '${TITLE}', but ${LIVERY_CFG} names the livery '${LIVERY_CFG_TITLE}'"
  !endif
!else
  !define TITLE "${LIVERY_CFG_TITLE}"
!endif

!ifndef TEXTURE
  !ifndef LIVERY_CFG_TEXTURE
    !error `${LIVERY_CFG}: no line texture = "NAME", the livery's texture folder texture.NAME`
  !endif
  !define TEXTURE "texture.${LIVERY_CFG_TEXTURE}"
!endif
!if ! /FileExists "${PACKAGE_DIR}\${TEXTURE}\*"
  !error "${PACKAGE_DIR}\${TEXTURE}: no such folder; the livery's folder holds its textures"
!endif

!define PACKAGE "Halvard HV-24 ${LIVERY} Community livery"
; Each livery's own, so that several can be installed in one package.
!define UNINSTALLER "Uninstall ${LIVERY} livery.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PACKAGE}"

Name "${PACKAGE}"
OutFile "${OUTFILE}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Changing       ; 1 once this install has begun to change the package
Var HadTexture     ; 1 when the texture folder was there before
Var HadUninstaller ; 1 when this livery's uninstaller was there before

Section "Livery"
  !insertmacro RequireAircraftFolder
  SetOutPath "${AIRCRAFT_DIR}"

  ; Installed here before: --add replaces the livery's section in place, and
  ; the files below replace the earlier ones, so the earlier install needs
  ; no uninstall first; should this one fail, the earlier one stays.
  ${If} ${FileExists} "${AIRCRAFT_DIR}\${TEXTURE}\*"
    StrCpy $HadTexture 1
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    StrCpy $HadUninstaller 1
  ${EndIf}

  ; cfgmerge.exe runs from the installer's temporary folder, the livery's
  ; section beside it: each package's installer and uninstaller bring their
  ; own cfgmerge.exe, so that removing one package never takes away what
  ; another one needs.
  InitPluginsDir
  ClearErrors
  File "/oname=$PLUGINSDIR\cfgmerge.exe" "${CFGMERGE_EXE}"
  File "/oname=$PLUGINSDIR\livery.cfg" "${LIVERY_CFG}"
  ${If} ${Errors}
    !insertmacro Fail "The installer could not unpack its files into $PLUGINSDIR."
  ${EndIf}

  ; The texture folder first, so that the livery is complete once
  ; aircraft.cfg names it, and the uninstaller, so that it is there to take
  ; the livery out again; both before --add, whose refresh of layout.json
  ; lists every file the package then holds.
  StrCpy $Changing 1
  ClearErrors
  File /r "${PACKAGE_DIR}\${TEXTURE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    !insertmacro Fail "The livery's files could not all be written to $INSTDIR."
  ${EndIf}

  ; The livery's section into aircraft.cfg, checked: added after its last
  ; livery, or in place of one with the same title; then, in the same run,
  ; layout.json and manifest.json made to list and count the package's files
  ; as they are now. Asked first with a dry run, which foresees a layout.json
  ; held open and changes nothing.
  DetailPrint "Adding the livery to aircraft.cfg and the package's layout.json"
  !insertmacro CfgmergeAskedFirst "$PLUGINSDIR\cfgmerge.exe" '--add "$PLUGINSDIR\livery.cfg" "${AIRCRAFT_DIR}"'
  ${If} $0 != 0
    !insertmacro Fail "The livery could not be added to aircraft.cfg, so it was not installed.$\r$\n$\r$\n$1"
  ${EndIf}
  ${If} $1 != ""
    DetailPrint "$1"  ; warnings
  ${EndIf}

  !insertmacro WriteUninstallEntry "${UNINSTALL_KEY}" "${PACKAGE}" "${UNINSTALLER}"
SectionEnd

; After a failed install: the package as it was before. What an earlier
; install of this livery put there stays.
Function .onInstFailed
  ${If} $Changing != 1
    Return
  ${EndIf}
  ${If} $HadTexture != 1
    RMDir /r "${AIRCRAFT_DIR}\${TEXTURE}"
  ${EndIf}
  ${If} $HadUninstaller != 1
    Delete "$INSTDIR\${UNINSTALLER}"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; aircraft.cfg first: should it fail (the simulator holding aircraft.cfg
  ; or layout.json open), nothing has changed yet and the uninstall can
  ; simply be run again.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\cfgmerge.exe" "${CFGMERGE_EXE}"
  DetailPrint "Taking the livery out of aircraft.cfg"
  ; In one step, under the lock that merges take; the liveries numbered
  ; after it move down by one, and every other byte stays; layout.json and
  ; manifest.json follow in the same run. Asked first with a dry run, as
  ; the install does.
  !insertmacro CfgmergeAskedFirst "$PLUGINSDIR\cfgmerge.exe" '--remove "${TITLE}" "${AIRCRAFT_DIR}"'
  ${If} $0 != 0
    DetailPrint "$1"
    ; Asked, the user may still remove the files (say, of a livery whose
    ; section is gone already); silent, nothing is removed.
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
      "The livery could not be taken out of aircraft.cfg. Remove its files anyway, leaving its section in aircraft.cfg?$\r$\n$\r$\n$1$\r$\nIf the simulator is running, answer No, close it and uninstall again." \
      /SD IDNO IDYES remove_files
    SetErrorLevel 2
    Abort
  remove_files:
  ${ElseIf} $1 != ""
    DetailPrint "$1"  ; warnings
  ${EndIf}

  RMDir /r "${AIRCRAFT_DIR}\${TEXTURE}"
  ; This uninstaller runs from a copy of itself; its own file goes once the
  ; program that started the copy has ended (until then Windows refuses to
  ; delete it, and Wine deletes it only then): wait for that, 10 s at most,
  ; so that the layout below does not list it.
  StrCpy $R0 0
  ${Do}
    Delete "$INSTDIR\${UNINSTALLER}"
    ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ${OrIf} $R0 >= 100
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $R0 $R0 + 1
  ${Loop}
  !insertmacro DeleteUninstallEntry "${UNINSTALL_KEY}"

  ; The files are gone: layout.json lists them no more. Should this fail,
  ; the package keeps an old layout, which the next install or uninstall of
  ; one of its liveries brings up to date.
  DetailPrint "Bringing the package's layout.json up to date"
  !insertmacro Cfgmerge "$PLUGINSDIR\cfgmerge.exe" '--layout "$INSTDIR"'
  ${If} $0 != 0
    DetailPrint "$1"
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "The livery's files were removed, but the package's layout.json still lists them, and the simulator may not load the package.$\r$\n$\r$\n$1$\r$\nInstalling a livery of this package again and uninstalling it puts it right." \
      /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd
