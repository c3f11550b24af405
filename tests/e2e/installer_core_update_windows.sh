#!/usr/bin/env bash
# The sample core update (examples/installer/core-update.nsi) under Wine and
# Xvfb, on an aircraft folder made from examples/, started as scripts start
# installers (/S /D=...) and once as a user does:
# - install: status 0; aircraft.cfg rebuilt from its head and the package's
#   core.cfg, the old one kept as aircraft.cfg.bak, the aircraft's core.cfg
#   as core.cfg.bak; the package's files in place; Osterlin's path and window
#   position in the registry; an uninstall entry;
# - install again, then uninstall: the folder exactly as before the first
#   install, the uninstall entry gone;
# - aircraft.cfg held open by another program, as a running simulator holds
#   it, so that it cannot be replaced: the installer ends with status 2 and,
#   when not silent, shows why; the folder stays exactly as it was;
# - install into a folder named in Cyrillic and Japanese: aircraft.cfg
#   rebuilt, Osterlin's path stored as it is.
#   installer_core_update_windows.sh SETUP.EXE EXAMPLES_DIR HOLD_OPEN.EXE
usage="usage: installer_core_update_windows.sh SETUP.EXE EXAMPLES_DIR HOLD_OPEN.EXE"
setup=${1:?$usage}
examples=${2:?$usage}
hold_open=${3:?$usage}
# Wine reads file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
# shellcheck source=installer_lib.sh
source "$(dirname "$0")/installer_lib.sh"

readonly PACKAGE='Halvard HV-24 flight model update'
readonly UNINSTALLER='Uninstall HV-24 flight model update.exe'
readonly UNINSTALL_KEY="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PACKAGE"
readonly SETUP_WIN='C:\Downloads\HV24-FlightModel-Setup.exe'
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Halvard HV-24'
package=$examples/installer/flight-model

start_xvfb 1024x768x24
new_prefix
dir=$(aircraft_dir)
mkdir -p "$(unix_path 'C:\Downloads')"
cp "$setup" "$(unix_path "$SETUP_WIN")"

# The aircraft folder as the package finds it: the example aircraft with a
# texture folder of its own. A copy stays in $before to compare with.
before=$E2E_TMP/before
mkdir -p "$before/texture"
cp "$examples/aircraft.cfg" "$examples/core.cfg" "$before/"
printf 'the aircraft'"'"'s own texture\r\n' >"$before/texture/HV24_body_T.bmp"

# An update brings other values than the aircraft has: the checks below tell
# the two core.cfg apart.
! cmp -s "$package/core.cfg" "$examples/core.cfg" || fail "the update's core.cfg is the aircraft's own"

# What the rebuild makes: aircraft.cfg's lines ahead of its first [General]
# line (CR LF ends already), then the package's core.cfg.
expected=$E2E_TMP/expected.cfg
awk '/^\[General\]/ { exit } { print }' "$examples/aircraft.cfg" >"$expected"
cat "$package/core.cfg" >>"$expected"

# run_setup ARGS...: the installer into the aircraft folder, through cmd,
# which hands /D=... on with its blanks and no quotes, as the installer wants
# it. Sets status.
run_setup() {
  status=0
  "$WINE" cmd /c "$SETUP_WIN $* /D=$AIRCRAFT_WIN" 2>>"$E2E_TMP/setup.log" || status=$?
}

forget_osterlin() {
  "$WINE" reg delete 'HKCU\Software\Tarnwick\Osterlin' /f >/dev/null 2>&1 || true
}

expect_installed() {
  ((status == 0)) || fail "$1: exit status $status"
  cmp -s "$expected" "$dir/aircraft.cfg" || fail "$1: aircraft.cfg is not the rebuilt text"
  cmp -s "$before/aircraft.cfg" "$dir/aircraft.cfg.bak" || fail "$1: aircraft.cfg.bak is not the old text"
  cmp -s "$package/core.cfg" "$dir/core.cfg" || fail "$1: core.cfg is not the package's"
  cmp -s "$before/core.cfg" "$dir/core.cfg.bak" || fail "$1: core.cfg.bak is not the aircraft's own"
  diff -r "$before/texture" "$dir/texture" >/dev/null || fail "$1: the aircraft's texture changed"
  local file
  for file in Osterlin.exe cfgmerge.exe "$UNINSTALLER"; do
    [[ -f "$dir/$file" ]] || fail "$1: no $file"
  done
  [[ ! -e "$dir/core_tmp.cfg" ]] || fail "$1: core_tmp.cfg left behind"
  # Osterlin.exe ran: its path, and the window centred on the 1024x768 screen.
  local expected_value name
  for expected_value in "Program=REG_SZ $AIRCRAFT_WIN\\Osterlin.exe" "Top=REG_SZ 330" "Left=REG_SZ 302"; do
    name=${expected_value%%=*}
    [[ $(reg_value "$name") == "${expected_value#*=}" ]] ||
      fail "$1: registry $name is '$(reg_value "$name")', not '${expected_value#*=}'"
  done
  [[ $(reg_value UninstallString "$UNINSTALL_KEY") == "REG_SZ \"$AIRCRAFT_WIN\\$UNINSTALLER\"" ]] ||
    fail "$1: uninstall entry: $(reg_value UninstallString "$UNINSTALL_KEY")"
}

# Install, install again, uninstall.
reset_folder
run_setup /S
expect_installed "install"
forget_osterlin
run_setup /S
expect_installed "second install"
"$WINE" "$AIRCRAFT_WIN\\$UNINSTALLER" /S || fail "the uninstaller did not start"
# It goes on from a copy of itself in the temporary folder, so that it can
# remove itself: wait for every program of the prefix to end.
wait_for 120 programs_ended || fail "the uninstaller did not end"
expect_as_before "uninstall"
[[ -z $(reg_value UninstallString "$UNINSTALL_KEY") ]] || fail "the uninstall entry is left"

# The rebuild fails, silently: status 2, nothing changed, Osterlin not run.
reset_folder
forget_osterlin
hold_aircraft_cfg
run_setup /S
((status == 2)) || fail "failed silent install: exit status $status"
expect_as_before "failed silent install"
[[ -z $(reg_value Program) ]] || fail "failed silent install: Osterlin.exe ran"
[[ -z $(reg_value UninstallString "$UNINSTALL_KEY") ]] || fail "failed silent install: uninstall entry"

# The same as a user sees it: Install on the folder page, then a box that says
# why, then Close. Wine's trace of message boxes holds each box's text.
(WINEDEBUG=-all,+msgbox exec "$WINE" cmd /c "$SETUP_WIN /D=$AIRCRAFT_WIN") 2>"$E2E_TMP/boxes.log" &
PROGRAM=$!
E2E_PIDS+=("$PROGRAM")
press Return "^$PACKAGE Setup: Installation Folder\$"
press Return "^$PACKAGE Setup\$"
press Return "^$PACKAGE Setup: Completed\$"
wait_program_exit
((PROGRAM_STATUS == 2)) || fail "failed install: exit status $PROGRAM_STATUS"
boxes=$(grep -a 'MSGBOX_OnInit' "$E2E_TMP/boxes.log" || true)
[[ $(grep -c . <<<"$boxes") == 1 ]] || fail "not exactly one message box: $boxes"
[[ $boxes == *"aircraft.cfg could not be rebuilt, so the update was not installed."* &&
  $boxes == *'aircraft.cfg: could not be replaced'* ]] || fail "the box does not say why: $boxes"
expect_as_before "failed install"
release_aircraft_cfg

# Any folder name.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Самолёт 日本'
dir=$(aircraft_dir)
reset_folder
run_setup /S
((status == 0)) || fail "install into $AIRCRAFT_WIN: exit status $status"
cmp -s "$expected" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: aircraft.cfg is not the rebuilt text"
[[ $(reg_string Program) == "$AIRCRAFT_WIN\\Osterlin.exe" ]] ||
  fail "$AIRCRAFT_WIN: Program is '$(reg_string Program)'"
echo "PASS"
