; What the sample Inno Setup installers share: the settings every package for
; the Halvard HV-24 Skylark makes, the check of the folder the user picks, and
; running cfgmerge.exe with its status and message. Define Package (the
; package's name) and include it first:
;
;   #define Package "Halvard HV-24 Polar Survey livery"
;   #include "common.iss"
;
; Architecture, when defined (x64compatible), makes the installer one for the
; 64-bit programs; Setup itself stays a 32-bit program.

#ifndef Package
  #error Define Package, the package's name, before including common.iss
#endif
#ifndef CfgmergeExe
  #error Name the cfgmerge.exe to install: /DCfgmergeExe=path
#endif

[Setup]
AppId={#Package}
AppName={#Package}
AppVersion=1.0
AppPublisher=Tarnwick
UninstallDisplayName={#Package}
; As the user who runs it: the aircraft folder is the user's, and so are the
; uninstall entry and, where Osterlin.exe runs, its record of its path and
; window position.
PrivilegesRequired=lowest
DefaultDirName=C:\Flight Sim\SimObjects\Airplanes\Halvard HV-24
; The aircraft's own folder, as picked: no folder of the package's own in it.
AppendDefaultDirName=no
DirExistsWarning=no
UsePreviousAppDir=no
DisableProgramGroupPage=yes
; aircraft.cfg is no file of [Files], and the files that are belong to no
; running program: nothing to close.
CloseApplications=no
#ifdef Architecture
ArchitecturesAllowed={#Architecture}
ArchitecturesInstallIn64BitMode={#Architecture}
#endif

[Messages]
SelectDirLabel3=Pick the folder of the Halvard HV-24 Skylark: the one that holds its aircraft.cfg.

[Code]
function IsAircraftFolder(const Dir: String): Boolean;
begin
  Result := FileExists(AddBackslash(Dir) + 'aircraft.cfg');
end;

function NotAnAircraftFolder(const Dir: String): String;
begin
  Result := Dir + ' holds no aircraft.cfg: pick the aircraft''s own folder.';
end;

{ The folder page lets the user go on only to an aircraft's folder. A silent
  install passes no page: PrepareToInstall checks the folder again, before
  anything is installed. }
function NextButtonClick(CurPageID: Integer): Boolean;
begin
  Result := True;
  if (CurPageID = wpSelectDir) and not WizardSilent and not IsAircraftFolder(WizardDirValue) then
  begin
    MsgBox(NotAnAircraftFolder(WizardDirValue), mbError, MB_OK);
    Result := False;
  end;
end;

{ RunCfgmerge(Exe, Params, Dir, Message): runs cfgmerge.exe in Dir without a
  console window and waits for it. Returns its exit status (0 done, 1 not
  done, 2 a wrong command line), or -1 when it could not be started. On
  failure Message is why: the one line cfgmerge.exe printed last, naming the
  file and the cause. What it printed goes to the log (Setup /LOG), warnings
  too. }
function RunCfgmerge(const Exe, Params, Dir: String; var Message: String): Integer;
var
  Output: TExecOutput;
  ResultCode, I: Integer;
begin
  Message := '';
  Result := -1;
  Log('Running "' + Exe + '" ' + Params);
  try
    if not ExecAndCaptureOutput(Exe, Params, Dir, SW_SHOWNORMAL, ewWaitUntilTerminated,
                                ResultCode, Output) then
    begin
      Message := Exe + ' could not be started: ' + SysErrorMessage(ResultCode);
      Log(Message);
      Exit;
    end;
  except
    Message := Exe + ' could not be started: ' + GetExceptionMessage;
    Log(Message);
    Exit;
  end;
  for I := 0 to GetArrayLength(Output.StdErr) - 1 do
    Log('cfgmerge.exe: ' + Output.StdErr[I]);
  Log('cfgmerge.exe ended with ' + IntToStr(ResultCode));
  Result := ResultCode;
  if ResultCode <> 0 then
  begin
    Message := 'cfgmerge.exe ended with ' + IntToStr(ResultCode) + '.';
    if GetArrayLength(Output.StdErr) > 0 then
      Message := Output.StdErr[GetArrayLength(Output.StdErr) - 1];
  end;
end;

{ StepFailed(What, Message): the text with which PrepareToInstall stops Setup
  (exit status 7 when silent) after a failed step, logged too: what was not
  done, and why. }
function StepFailed(const What, Message: String): String;
begin
  Result := What + #13#10#13#10 + Message + #13#10#13#10 +
            'If the simulator is running, close it and try again.';
  Log('Not installed: ' + What + ' ' + Message);
end;

{ Tell(Text): says Text in a box, which a silent Setup or Uninstall leaves
  out, and logs it. }
procedure Tell(const Text: String);
var
  Silent: Boolean;
begin
  Log(Text);
  if IsUninstaller then
    Silent := UninstallSilent
  else
    Silent := WizardSilent;
  if not Silent then
    MsgBox(Text, mbCriticalError, MB_OK);
end;
