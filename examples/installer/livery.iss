; A sample livery installer built on cfgmerge, for Inno Setup: the "Polar
; Survey" livery of the Halvard HV-24 Skylark, as livery.nsi makes it with
; NSIS. Into the aircraft folder the user picks it adds the livery's section
; (package\livery.cfg) to aircraft.cfg with cfgmerge.exe --add, checked,
; before it copies anything, and then installs the livery's texture folder
; and the cfgmerge.exe its uninstaller runs. The uninstaller takes the
; section out again with cfgmerge.exe --remove, and only then are the files
; removed, so that packages made from this script can be installed and
; uninstalled in any order. README.md beside this file says more.
;
;   ISCC /DCfgmergeExe=cfgmerge.exe [/DArchitecture=x64compatible]
;        [/DLivery=name /DPackageDir=folder] [/Ofolder /Fname] livery.iss
;
; Another livery is made from the same script with its own package folder,
; which holds its livery.cfg and its texture folder:
;
;   Livery      the livery's name in the installer's texts, the uninstall
;               entry and the name of its cfgmerge.exe ("Polar Survey")
;   PackageDir  the package folder ("package", beside this script)
;   Title       the livery's title, by which the uninstaller removes it; by
;               default the title= of livery.cfg, which it must match
;   Texture     its texture folder; by default texture.NAME for the
;               texture=NAME of livery.cfg
;
; Unattended: Setup.exe /VERYSILENT /SUPPRESSMSGBOXES /DIR="C:\path\to\the\aircraft";
; exit status 0 when installed, 7 when not (the folder as it was).

#ifndef Livery
  #define Livery "Polar Survey"
#endif
#ifndef PackageDir
  #define PackageDir SourcePath + "package"
#endif

; Defined before livery.cfg is read: a define made after the #for loop
; below that reads it is not seen in common.iss, which needs Package.
#define Package "Halvard HV-24 " + Livery + " livery"
; Each livery's own, so that uninstalling another package never removes it.
#define UninstallCfgmerge "cfgmerge (" + Livery + " livery).exe"

; The livery's section, as its author wrote it: one [fltsim.N] of any
; number, with its title= and texture= lines, read here as written.
#define LiveryCfg PackageDir + "\livery.cfg"
#if !FileExists(LiveryCfg)
  #error The package folder holds no livery.cfg (PackageDir)
#endif
#define CfgTitle ""
#define CfgTexture ""
#define CfgLine ""
#define CfgFile FileOpen(LiveryCfg)
#sub ReadCfgLine
  #expr CfgLine = FileRead(CfgFile)
  #if Pos("title=", LowerCase(CfgLine)) == 1
    #expr CfgTitle = Copy(CfgLine, 7)
  #elif Pos("texture=", LowerCase(CfgLine)) == 1
    #expr CfgTexture = Copy(CfgLine, 9)
  #endif
#endsub
#for {0; !FileEof(CfgFile); 0} ReadCfgLine
#expr FileClose(CfgFile)

; The title the uninstaller passes to cfgmerge.exe --remove: the one of
; livery.cfg, which --add puts into aircraft.cfg.
#if CfgTitle == ""
  #error livery.cfg has no line title=..., the livery's title
#endif
#ifdef Title
  #if Title != CfgTitle
    #error Title is not the title= of livery.cfg
  #endif
#else
  #define Title CfgTitle
#endif
; It stands quoted in the uninstaller's command line, inside a string of
; its code: write it without quotes (title=Name of the livery).
#if Pos("'", Title) > 0
  #error Write the title in livery.cfg without quotes (title=Name of the livery)
#endif
#ifndef Texture
  #if CfgTexture == ""
    #error livery.cfg has no line texture=NAME, the livery's texture folder texture.NAME
  #endif
  #define Texture "texture." + CfgTexture
#endif
#if !DirExists(PackageDir + "\" + Texture)
  #error The package folder holds no texture folder of the livery (Texture)
#endif

#include "common.iss"

[Setup]
OutputBaseFilename=HV24-{#StringChange(Livery, " ", "")}-Setup

[Files]
; cfgmerge.exe --add runs from Setup's temporary folder (PrepareToInstall).
Source: "{#CfgmergeExe}"; DestName: "cfgmerge.exe"; Flags: dontcopy
Source: "{#LiveryCfg}"; DestName: "livery.cfg"; Flags: dontcopy
Source: "{#PackageDir}\{#Texture}\*"; DestDir: "{app}\{#Texture}"; Flags: ignoreversion recursesubdirs createallsubdirs
Source: "{#CfgmergeExe}"; DestDir: "{app}"; DestName: "{#UninstallCfgmerge}"; Flags: ignoreversion

[Code]
var
  Dir: String;
  Added: Boolean;      { this run's --add put the livery into aircraft.cfg }
  Installed: Boolean;  { Setup got to the end of its files }

{ The livery's section into aircraft.cfg, checked, before any file is copied:
  added after its last livery, or in place of one with the same title (an
  earlier install of it, which needs no uninstall first); on failure
  aircraft.cfg keeps its bytes and Setup stops with nothing installed.
  cfgmerge.exe warns meanwhile that the texture folder is not there yet
  (in the log), which the files below then bring. }
function PrepareToInstall(var NeedsRestart: Boolean): String;
var
  Reinstall: Boolean;
  Message: String;
begin
  Result := '';
  Dir := ExpandConstant('{app}');
  if not IsAircraftFolder(Dir) then
  begin
    Result := NotAnAircraftFolder(Dir);
    Log(Result);
    Exit;
  end;
  Reinstall := FileExists(Dir + '\{#UninstallCfgmerge}');
  ExtractTemporaryFile('livery.cfg');
  ExtractTemporaryFile('cfgmerge.exe');
  if RunCfgmerge(ExpandConstant('{tmp}\cfgmerge.exe'),
                 '--add "' + ExpandConstant('{tmp}\livery.cfg') + '" "' + Dir + '"',
                 Dir, Message) <> 0 then
    Result := StepFailed('The livery could not be added to aircraft.cfg, so it was not installed.',
                         Message)
  else
    Added := not Reinstall;
end;

procedure CurStepChanged(CurStep: TSetupStep);
begin
  if CurStep = ssPostInstall then
    Installed := True;
end;

{ Setup ended before its files were all in place (an error, or Cancel; it
  takes back the files itself): the livery out of aircraft.cfg again. }
procedure DeinitializeSetup;
var
  Message: String;
begin
  if Added and not Installed then
    RunCfgmerge(ExpandConstant('{tmp}\cfgmerge.exe'), '--remove "{#Title}" "' + Dir + '"', Dir,
                Message);
end;

{ aircraft.cfg first: should it fail (the simulator holding it open),
  nothing has changed yet and the uninstall can simply be run again. In one
  step, under the lock that merges take; the liveries numbered after it move
  down by one, and every other byte stays. }
procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
var
  Message: String;
begin
  if CurUninstallStep <> usUninstall then
    Exit;
  Dir := ExpandConstant('{app}');
  if RunCfgmerge(Dir + '\{#UninstallCfgmerge}', '--remove "{#Title}" "' + Dir + '"', Dir,
                 Message) = 0 then
    Exit;
  { Asked, the user may still remove the files (say, of a livery whose
    section is gone already); silent, nothing is removed. }
  if UninstallSilent then
    Abort;
  if SuppressibleMsgBox('The livery could not be taken out of aircraft.cfg. Remove its files ' +
                        'anyway, leaving its section in aircraft.cfg?' + #13#10#13#10 +
                        Message + #13#10#13#10 + 'If the simulator is running, answer No, ' +
                        'close it and uninstall again.',
                        mbConfirmation, MB_YESNO or MB_DEFBUTTON2, IDNO) <> IDYES then
    Abort;
end;
