#!/usr/bin/env bash
# The sample core update for Inno Setup (examples/installer/core-update.iss)
# under Wine and Xvfb, on an aircraft folder made from examples/, started as
# scripts start installers (/VERYSILENT /SUPPRESSMSGBOXES /DIR=...):
# - install: status 0; aircraft.cfg rebuilt from its head and the package's
#   core.cfg, the old one kept as aircraft.cfg.bak, the aircraft's core.cfg
#   as core.cfg.bak; the package's files in place; Osterlin's path in the
#   registry; an uninstall entry;
# - install again, then uninstall: the folder exactly as before the first
#   install, the uninstall entry gone;
# - aircraft.cfg held open by another program, as a running simulator holds
#   it, so that it cannot be replaced: the install ends with status 7, says
#   why in its log, and the folder stays exactly as it was; the uninstall of
#   an install ends with a status other than 0, says why and changes nothing;
# - install into a folder named in Cyrillic and Japanese, and uninstall.
#   installer_inno_core_update_windows.sh SETUP.EXE EXAMPLES_DIR HOLD_OPEN.EXE
usage="usage: installer_inno_core_update_windows.sh SETUP.EXE EXAMPLES_DIR HOLD_OPEN.EXE"
setup=${1:?$usage}
examples=${2:?$usage}
hold_open=${3:?$usage}
# Wine reads file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
# shellcheck source=installer_lib.sh
source "$(dirname "$0")/installer_lib.sh"

readonly PACKAGE='Halvard HV-24 flight model update'
readonly UNINSTALLER=unins000
readonly UNINSTALL_KEY="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PACKAGE}_is1"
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

# run_setup and uninstall: the installer and its uninstaller, as scripts
# run them (installer_lib.sh). Set status.
run_setup() { inno_setup "$SETUP_WIN"; }
uninstall() { inno_uninstall "$UNINSTALLER"; }

forget_osterlin() {
  "$WINE" reg delete 'HKCU\Software\Tarnwick\Osterlin' /f >/dev/null 2>&1 || true
}

expect_installed() {
  ((status == 0)) || fail "$1: exit status $status: $(cat "$E2E_TMP/setup.log")"
  cmp -s "$expected" "$dir/aircraft.cfg" || fail "$1: aircraft.cfg is not the rebuilt text"
  cmp -s "$before/aircraft.cfg" "$dir/aircraft.cfg.bak" || fail "$1: aircraft.cfg.bak is not the old text"
  cmp -s "$package/core.cfg" "$dir/core.cfg" || fail "$1: core.cfg is not the package's"
  cmp -s "$before/core.cfg" "$dir/core.cfg.bak" || fail "$1: core.cfg.bak is not the aircraft's own"
  diff -r "$before/texture" "$dir/texture" >/dev/null || fail "$1: the aircraft's texture changed"
  local file
  for file in Osterlin.exe cfgmerge.exe "$UNINSTALLER.exe" "$UNINSTALLER.dat"; do
    [[ -f "$dir/$file" ]] || fail "$1: no $file"
  done
  [[ ! -e "$dir/core_tmp.cfg" ]] || fail "$1: core_tmp.cfg left behind"
  # Osterlin.exe ran: it recorded its path.
  [[ $(reg_value Program) == "REG_SZ $AIRCRAFT_WIN\\Osterlin.exe" ]] ||
    fail "$1: registry Program is '$(reg_value Program)'"
  [[ $(reg_value UninstallString "$UNINSTALL_KEY") == "REG_SZ \"$AIRCRAFT_WIN\\$UNINSTALLER.exe\"" ]] ||
    fail "$1: uninstall entry: $(reg_value UninstallString "$UNINSTALL_KEY")"
}

# Install, install again, uninstall.
reset_folder
run_setup
expect_installed "install"
forget_osterlin
run_setup
expect_installed "second install"
uninstall
((status == 0)) || fail "uninstall: exit status $status: $(cat "$E2E_TMP/uninstall.log")"
expect_as_before "uninstall"
[[ -z $(reg_value UninstallString "$UNINSTALL_KEY") ]] || fail "the uninstall entry is left"

# The rebuild fails: status 7, the reason said, nothing changed, Osterlin
# not run.
reset_folder
forget_osterlin
hold_aircraft_cfg
run_setup
((status == 7)) || fail "held install: exit status $status"
expect_as_before "held install"
expect_said "$E2E_TMP/setup.log" "aircraft.cfg could not be rebuilt, so the update was not installed." \
  "aircraft.cfg: could not be replaced"
[[ -z $(reg_value Program) ]] || fail "held install: Osterlin.exe ran"
[[ -z $(reg_value UninstallString "$UNINSTALL_KEY") ]] || fail "held install: uninstall entry"
release_aircraft_cfg

# The restore fails: a status other than 0, the reason said, nothing changed.
run_setup
expect_installed "install before the held uninstall"
snapshot=$E2E_TMP/snapshot
cp -a "$dir" "$snapshot"
hold_aircraft_cfg
uninstall
((status != 0)) || fail "held uninstall: exit status 0"
diff -r "$snapshot" "$dir" >"$E2E_TMP/diff" || fail "held uninstall: the folder changed: $(cat "$E2E_TMP/diff")"
expect_said "$E2E_TMP/uninstall.log" "aircraft.cfg could not be put back" "aircraft.cfg: could not be replaced"
release_aircraft_cfg
uninstall
((status == 0)) || fail "uninstall after the held one: exit status $status"
expect_as_before "uninstall after the held one"

# Any folder name.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Самолёт 日本'
dir=$(aircraft_dir)
reset_folder
run_setup
((status == 0)) || fail "install into $AIRCRAFT_WIN: exit status $status: $(cat "$E2E_TMP/setup.log")"
cmp -s "$expected" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: aircraft.cfg is not the rebuilt text"
[[ $(reg_string Program) == "$AIRCRAFT_WIN\\Osterlin.exe" ]] ||
  fail "$AIRCRAFT_WIN: Program is '$(reg_string Program)'"
uninstall
((status == 0)) || fail "uninstall from $AIRCRAFT_WIN: exit status $status"
expect_as_before "uninstall from $AIRCRAFT_WIN"
echo "PASS"
