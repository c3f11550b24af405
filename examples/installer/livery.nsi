; A sample livery installer built on cfgmerge: the "Polar Survey" livery of
; the Halvard HV-24 Skylark. Into the aircraft folder the user picks it
; installs the livery's texture folder and its uninstaller, and then adds the
; livery's section (package\livery.cfg) to aircraft.cfg with cfgmerge.exe
; --add, checked: every other byte of aircraft.cfg stays as it is. Its
; uninstaller takes the section out again with cfgmerge.exe --remove and
; removes the files, so that packages made from this script can be installed
; and uninstalled in any order. README.md beside this file says more.
;
;   makensis -DCFGMERGE_EXE=cfgmerge.exe [-DTARGET=amd64-unicode]
;            [-DLIVERY=name -DPACKAGE_DIR=folder] [-DOUTFILE=Setup.exe] livery.nsi
;
; TARGET x86-unicode (the default) makes a 32-bit installer, which runs on
; every Windows: ship it with the 32-bit cfgmerge.exe. amd64-unicode makes a
; 64-bit one for the 64-bit program (the tests run it under 64-bit Wine).
; Another livery is made from the same script with its own package folder,
; which holds its livery.cfg and its texture folder:
;
;   LIVERY       the livery's name in the installer's texts, the uninstaller's
;                file name and the uninstall entry ("Polar Survey")
;   PACKAGE_DIR  the package folder ("package", beside this script)
;   TITLE        the livery's title, by which the uninstaller removes it;
;                by default the title= of livery.cfg, which it must match
;   TEXTURE      its texture folder; by default texture.NAME for the
;                texture=NAME of livery.cfg
;   OUTFILE      the installer ("HV24-PolarSurvey-Setup.exe")
;
; Unattended: Setup.exe /S /D=C:\path\to\the\aircraft (no quotes, even with
; blanks; /D last); exit status 0 when installed, 2 when not.

!include common.nsh

!ifndef LIVERY
  !define LIVERY "Polar Survey"
!endif
!ifndef PACKAGE_DIR
  !define PACKAGE_DIR "package"
!endif
!ifndef OUTFILE
  !define OUTFILE "HV24-PolarSurvey-Setup.exe"
!endif

; The livery's section, as its author wrote it: one [fltsim.N] of any
; number, with its title= and texture= lines.
!define LIVERY_CFG "${PACKAGE_DIR}\livery.cfg"
!if ! /FileExists "${LIVERY_CFG}"
  !error "${LIVERY_CFG}: no such file; the package folder holds the livery's livery.cfg"
!endif
!searchparse /noerrors /ignorecase /file "${LIVERY_CFG}" "title=" LIVERY_CFG_TITLE
!searchparse /noerrors /ignorecase /file "${LIVERY_CFG}" "texture=" LIVERY_CFG_TEXTURE

; The title the uninstaller passes to cfgmerge.exe --remove: the one of
; livery.cfg, which --add puts into aircraft.cfg.
!ifndef LIVERY_CFG_TITLE
  !error "${LIVERY_CFG}: no line title=..., the livery's title"
!endif
!ifdef TITLE
  !if "${TITLE}" != "${LIVERY_CFG_TITLE}"
    !error "TITLE is '${TITLE}', but ${LIVERY_CFG} names the livery '${LIVERY_CFG_TITLE}'"
  !endif
!else
  !define TITLE "${LIVERY_CFG_TITLE}"
!endif
!searchparse /noerrors `${TITLE}` `"` TITLE_QUOTED
!ifdef TITLE_QUOTED
  !error "${LIVERY_CFG}: write the title without quotes (title=Name of the livery)"
!endif

!ifndef TEXTURE
  !ifndef LIVERY_CFG_TEXTURE
    !error "${LIVERY_CFG}: no line texture=NAME, the livery's texture folder texture.NAME"
  !endif
  !define TEXTURE "texture.${LIVERY_CFG_TEXTURE}"
!endif
!if ! /FileExists "${PACKAGE_DIR}\${TEXTURE}\*"
  !error "${PACKAGE_DIR}\${TEXTURE}: no such folder; the package folder holds the livery's textures"
!endif

!define PACKAGE "Halvard HV-24 ${LIVERY} livery"
; Each livery's own, so that several can be installed in one aircraft folder.
!define UNINSTALLER "Uninstall ${LIVERY} livery.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PACKAGE}"

Name "${PACKAGE}"
OutFile "${OUTFILE}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Changing       ; 1 once this install has begun to change the folder
Var HadTexture     ; 1 when the texture folder was there before
Var HadUninstaller ; 1 when this livery's uninstaller was there before

Section "Livery"
  !insertmacro RequireAircraftFolder
  SetOutPath "$INSTDIR"

  ; Installed here before: --add replaces the livery's section in place, and
  ; the files below replace the earlier ones, so the earlier install needs
  ; no uninstall first; should this one fail, the earlier one stays.
  ${If} ${FileExists} "$INSTDIR\${TEXTURE}\*"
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
  ; the livery out again.
  StrCpy $Changing 1
  ClearErrors
  File /r "${PACKAGE_DIR}\${TEXTURE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    !insertmacro Fail "The livery's files could not all be written to $INSTDIR."
  ${EndIf}

  ; The livery's section into aircraft.cfg, checked: added after its last
  ; livery, or in place of one with the same title; on failure aircraft.cfg
  ; keeps its bytes.
  DetailPrint "Adding the livery to aircraft.cfg"
  !insertmacro Cfgmerge "$PLUGINSDIR\cfgmerge.exe" '--add "$PLUGINSDIR\livery.cfg" "$INSTDIR"'
  ${If} $0 != 0
    !insertmacro Fail "The livery could not be added to aircraft.cfg, so it was not installed.$\r$\n$\r$\n$1"
  ${EndIf}
  ${If} $1 != ""
    DetailPrint "$1"  ; warnings
  ${EndIf}

  !insertmacro WriteUninstallEntry "${UNINSTALL_KEY}" "${PACKAGE}" "${UNINSTALLER}"
SectionEnd

; After a failed install: the folder as it was before. What an earlier
; install of this livery put there stays.
Function .onInstFailed
  ${If} $Changing != 1
    Return
  ${EndIf}
  ${If} $HadTexture != 1
    RMDir /r "$INSTDIR\${TEXTURE}"
  ${EndIf}
  ${If} $HadUninstaller != 1
    Delete "$INSTDIR\${UNINSTALLER}"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; aircraft.cfg first: should it fail (the simulator holding it open),
  ; nothing has changed yet and the uninstall can simply be run again.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\cfgmerge.exe" "${CFGMERGE_EXE}"
  DetailPrint "Taking the livery out of aircraft.cfg"
  ; In one step, under the lock that merges take; the liveries numbered
  ; after it move down by one, and every other byte stays.
  !insertmacro Cfgmerge "$PLUGINSDIR\cfgmerge.exe" '--remove "${TITLE}" "$INSTDIR"'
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

  RMDir /r "$INSTDIR\${TEXTURE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro DeleteUninstallEntry "${UNINSTALL_KEY}"
SectionEnd
