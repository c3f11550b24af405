; A sample installer for an update of the aircraft itself, built on
; Osterlin, for Inno Setup: the "flight model update" of the Halvard HV-24
; Skylark, as core-update.nsi makes it with NSIS, which brings a new core.cfg
; (the aircraft's sections from [General] on) and no liveries. Into the
; aircraft folder the user picks it puts that core.cfg (the aircraft's own is
; kept as core.cfg.bak) and rebuilds aircraft.cfg with cfgmerge.exe --backup
; (checked; the old file is kept as aircraft.cfg.bak), before it copies
; anything; then it installs Osterlin.exe and cfgmerge.exe and runs
; Osterlin.exe, which shows the progress window and records its path and
; position. Its uninstaller puts the folder back as it was. README.md beside
; this file says more.
;
;   ISCC /DOsterlinExe=Osterlin.exe /DCfgmergeExe=cfgmerge.exe
;        [/DArchitecture=x64compatible] [/Ofolder /Fname] core-update.iss
;
; PackageDir names the folder that holds the core.cfg ("flight-model",
; beside this script).
; Unattended: Setup.exe /VERYSILENT /SUPPRESSMSGBOXES /DIR="C:\path\to\the\aircraft";
; exit status 0 when installed, 7 when not (the folder as it was).

#ifndef OsterlinExe
  #error Name the Osterlin.exe to install: /DOsterlinExe=path
#endif
#ifndef PackageDir
  #define PackageDir SourcePath + "flight-model"
#endif

#define Package "Halvard HV-24 flight model update"
#include "common.iss"

[Setup]
OutputBaseFilename=HV24-FlightModel-Setup

[Files]
; Run by PrepareToInstall from Setup's temporary folder, before the files
; below are copied.
Source: "{#CfgmergeExe}"; DestName: "cfgmerge.exe"; Flags: dontcopy
Source: "{#PackageDir}\core.cfg"; DestName: "core.cfg"; Flags: dontcopy
Source: "{#OsterlinExe}"; DestDir: "{app}"; DestName: "Osterlin.exe"; Flags: ignoreversion
Source: "{#CfgmergeExe}"; DestDir: "{app}"; DestName: "cfgmerge.exe"; Flags: ignoreversion

[Run]
; The progress window, which also records Osterlin's path and the window's
; position for the user. Its own merge is a second run on the same files,
; which changes nothing, as core.cfg begins with [General]. ([Run] ignores
; exit statuses: the checked rebuild is done already.)
Filename: "{app}\Osterlin.exe"; Flags: waituntilterminated

[Code]
const
  { MOVEFILE_REPLACE_EXISTING or MOVEFILE_WRITE_THROUGH }
  MoveReplacingDurably = 9;

function MoveFileEx(ExistingName, NewName: String; Flags: Cardinal): Boolean;
  external 'MoveFileExW@kernel32.dll stdcall';

{ Source over Dest in one step, replacing Dest, and on disk once it returns,
  as cfgmerge replaces its files. }
function MoveReplacing(const Source, Dest: String): Boolean;
begin
  Result := MoveFileEx(Source, Dest, MoveReplacingDurably);
  if not Result then
    Log(Source + ' could not be moved over ' + Dest + ': ' + SysErrorMessage(DLLGetLastError));
end;

{ core.cfg: the aircraft's own again, or none, as before the install. }
function PutBackCoreCfg(const Dir: String): Boolean;
begin
  if FileExists(Dir + '\core.cfg.bak') then
    Result := MoveReplacing(Dir + '\core.cfg.bak', Dir + '\core.cfg')
  else
    Result := DeleteFile(Dir + '\core.cfg') or not FileExists(Dir + '\core.cfg');
end;

{ Installed here before, when the package's core.cfg is in place: that
  install's backups hold the folder as it was before either, and stay; the
  rebuild then is a plain merge. }
function InstalledBefore(const Dir: String): Boolean;
begin
  Result := False;
  if FileExists(Dir + '\core.cfg') then
    Result := GetSHA256OfFile(Dir + '\core.cfg') =
              GetSHA256OfFile(ExpandConstant('{tmp}\core.cfg'));
end;

{ The package's core.cfg in place and aircraft.cfg rebuilt, checked, before
  any file is copied: the old aircraft.cfg is kept as aircraft.cfg.bak, and on
  failure aircraft.cfg keeps its old text, core.cfg is put back and Setup
  stops with nothing installed. }
function PrepareToInstall(var NeedsRestart: Boolean): String;
var
  Dir, Backup, Message: String;
begin
  Result := '';
  Dir := ExpandConstant('{app}');
  if not IsAircraftFolder(Dir) then
  begin
    Result := NotAnAircraftFolder(Dir);
    Log(Result);
    Exit;
  end;
  ExtractTemporaryFile('core.cfg');
  ExtractTemporaryFile('cfgmerge.exe');
  Backup := '--backup ';
  if InstalledBefore(Dir) then
    Backup := ''
  else if not FileExists(Dir + '\core.cfg') then
    DeleteFile(Dir + '\core.cfg.bak')  { not the aircraft's: the uninstaller would put it in place }
  else if not MoveReplacing(Dir + '\core.cfg', Dir + '\core.cfg.bak') then
  begin
    Result := StepFailed('The aircraft''s core.cfg could not be kept as core.cfg.bak, ' +
                         'so the update was not installed.', SysErrorMessage(DLLGetLastError));
    Exit;
  end;

  if not FileCopy(ExpandConstant('{tmp}\core.cfg'), Dir + '\core.cfg', False) then
    Result := StepFailed('The update''s core.cfg could not be written, so the update was not ' +
                         'installed.', Dir + '\core.cfg: could not be written')
  else if RunCfgmerge(ExpandConstant('{tmp}\cfgmerge.exe'), Backup + '"' + Dir + '"', Dir,
                      Message) <> 0 then
    Result := StepFailed('aircraft.cfg could not be rebuilt, so the update was not installed.',
                         Message);
  if (Result <> '') and (Backup <> '') then
    if not PutBackCoreCfg(Dir) then
      Log('core.cfg could not be put back');
end;

{ aircraft.cfg first: should it fail (the simulator holding it open),
  nothing has changed yet and the uninstall can simply be run again. In one
  step, under the lock that merges take, keeping the old permissions; the
  backup goes only once aircraft.cfg holds its text. Then core.cfg, and then
  Uninstall removes what Setup installed. }
procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
var
  Dir, Message: String;
begin
  if CurUninstallStep <> usUninstall then
    Exit;
  Dir := ExpandConstant('{app}');
  if FileExists(Dir + '\aircraft.cfg.bak') then
  begin
    if RunCfgmerge(Dir + '\cfgmerge.exe', '--restore "' + Dir + '"', Dir, Message) <> 0 then
    begin
      Tell('aircraft.cfg could not be put back, so the update was not removed.' + #13#10#13#10 +
           Message + #13#10#13#10 + 'If the simulator is running, close it and uninstall again.');
      Abort;
    end;
  end
  else
    Log('No aircraft.cfg.bak: aircraft.cfg stays as it is');
  if not PutBackCoreCfg(Dir) then
  begin
    Tell('The aircraft''s core.cfg could not be put back, so the update was not removed.');
    Abort;
  end;
end;
