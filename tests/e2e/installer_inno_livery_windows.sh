#!/usr/bin/env bash
# The sample livery package for Inno Setup (examples/installer/livery.iss,
# "A") and a second one made from the same script with a package folder of
# the tests' own ("B": another title and texture folder, its section
# numbered 5 with LF line ends), under Wine and Xvfb, on an aircraft folder
# made from examples/ (three liveries ahead of [General], CR LF), started as
# scripts start installers (/VERYSILENT /SUPPRESSMSGBOXES /DIR=...):
# - install into a folder that holds no aircraft.cfg: status 7, nothing made;
# - aircraft.cfg held open by another program, as a running simulator holds
#   it: the install ends with status 7, says why in its log and leaves the
#   folder exactly as it was;
# - install A: status 0; aircraft.cfg the old bytes with A's section added
#   as [fltsim.3] after [fltsim.2], with CR LF ends; A's texture folder, its
#   cfgmerge.exe and its uninstaller, and nothing else, added to the folder;
#   an uninstall entry;
# - install A again: aircraft.cfg not written at all;
# - install B: its section added as [fltsim.4], after A's;
# - aircraft.cfg held open: the silent uninstall of A ends with a status
#   other than 0, says why in its log and changes nothing;
# - uninstall A, then B, out of the order of their installs: B's section
#   moves down to [fltsim.3], then the folder is exactly as before the first
#   install, and the uninstall entries are gone;
# - a folder named in Cyrillic and Japanese: install and uninstall.
#   installer_inno_livery_windows.sh SETUP_A.EXE SETUP_B.EXE EXAMPLES_DIR PACKAGE_B_DIR HOLD_OPEN.EXE
usage="usage: installer_inno_livery_windows.sh SETUP_A.EXE SETUP_B.EXE EXAMPLES_DIR PACKAGE_B_DIR HOLD_OPEN.EXE"
setup_a=${1:?$usage}
setup_b=${2:?$usage}
examples=${3:?$usage}
package_b=${4:?$usage}
hold_open=${5:?$usage}
# Wine reads file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
# shellcheck source=installer_lib.sh
source "$(dirname "$0")/installer_lib.sh"

# Each package's names, as the installers give them. Setup names the
# uninstaller of each package installed into a folder with the next free
# number there: A is installed first.
declare -A PACKAGE=([A]='Halvard HV-24 Polar Survey livery' [B]='Halvard HV-24 Coastal Patrol livery')
declare -A UNINSTALLER=([A]=unins000 [B]=unins001)
declare -A CFGMERGE=([A]='cfgmerge (Polar Survey livery).exe' [B]='cfgmerge (Coastal Patrol livery).exe')
declare -A TEXTURE=([A]=texture.polar [B]=texture.coastal)
declare -A PACKAGE_DIR=([A]=$examples/installer/package [B]=$package_b)
declare -A SETUP_WIN=([A]='C:\Downloads\HV24-PolarSurvey-Setup.exe' [B]='C:\Downloads\HV24-CoastalPatrol-Setup.exe')
uninstall_key() { echo "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PACKAGE[$1]}_is1"; }
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Halvard HV-24'

start_xvfb 1024x768x24
new_prefix
dir=$(aircraft_dir)
mkdir -p "$(unix_path 'C:\Downloads')"
cp "$setup_a" "$(unix_path "${SETUP_WIN[A]}")"
cp "$setup_b" "$(unix_path "${SETUP_WIN[B]}")"

make_expected_cfgs

# expect_installed WHAT CFG PACKAGE...: aircraft.cfg holds CFG's bytes; the
# folder holds the aircraft's own files as they were, and the texture folder
# (as its package has it), cfgmerge.exe and uninstaller of each PACKAGE
# named, and nothing else; exactly those packages have an uninstall entry,
# for this folder.
expect_installed() {
  local what=$1 cfg=$2 package want=$E2E_TMP/want file
  shift 2
  cmp -s "$cfg" "$dir/aircraft.cfg" ||
    fail "$what: aircraft.cfg is not as expected: $(diff <(tr -d '\r' <"$cfg") <(tr -d '\r' <"$dir/aircraft.cfg"))"
  rm -rf "$want"
  mkdir -p "$want"
  cp -a "$before/." "$want/"
  cp "$cfg" "$want/aircraft.cfg"
  for package in "$@"; do
    cp -r "${PACKAGE_DIR[$package]}/${TEXTURE[$package]}" "$want/"
    for file in "${CFGMERGE[$package]}" "${UNINSTALLER[$package]}.exe" "${UNINSTALLER[$package]}.dat"; do
      [[ -f "$dir/$file" ]] || fail "$what: no $file"
      : >"$want/$file"  # compared by name only
    done
  done
  diff -r -x 'cfgmerge (* livery).exe' -x 'unins[0-9][0-9][0-9].*' "$want" "$dir" >"$E2E_TMP/diff" ||
    fail "$what: the folder is not as expected: $(cat "$E2E_TMP/diff")"
  diff <(cd "$want" && ls -A) <(cd "$dir" && ls -A) >"$E2E_TMP/diff" ||
    fail "$what: the folder holds other files: $(cat "$E2E_TMP/diff")"
  for package in A B; do
    if [[ " $* " == *" $package "* ]]; then
      [[ $(reg_value UninstallString "$(uninstall_key "$package")") == "REG_SZ \"$AIRCRAFT_WIN\\${UNINSTALLER[$package]}.exe\"" ]] ||
        fail "$what: uninstall entry of $package: '$(reg_value UninstallString "$(uninstall_key "$package")")'"
    else
      [[ -z $(reg_value UninstallString "$(uninstall_key "$package")") ]] ||
        fail "$what: $package has an uninstall entry"
    fi
  done
}

# run_setup PACKAGE and uninstall PACKAGE: the package's installer and
# uninstaller, as scripts run them (installer_lib.sh). Set status.
run_setup() { inno_setup "${SETUP_WIN[$1]}"; }
uninstall() { inno_uninstall "${UNINSTALLER[$1]}"; }

# A folder that holds no aircraft.cfg (silent installs pass no folder page),
# here none at all: status 7, and nothing is made.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\No such aircraft'
run_setup A
((status == 7)) || fail "install into a folder without aircraft.cfg: exit status $status"
[[ ! -e $(aircraft_dir) ]] || fail "install into a folder without aircraft.cfg: the folder was made"
expect_said "$E2E_TMP/setup.log" "holds no aircraft.cfg"
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Halvard HV-24'

# An install that cannot change aircraft.cfg: status 7, the reason said, and
# nothing installed.
reset_folder
hold_aircraft_cfg
run_setup A
((status == 7)) || fail "held install: exit status $status"
expect_as_before "held install"
expect_installed "held install" "$before/aircraft.cfg"
expect_said "$E2E_TMP/setup.log" "The livery could not be added to aircraft.cfg" \
  "aircraft.cfg: could not be replaced"
release_aircraft_cfg

# Install, install again, the second livery.
install_a_twice_then_b "$dir/aircraft.cfg"

# An uninstall that cannot change aircraft.cfg changes nothing.
snapshot=$E2E_TMP/snapshot
cp -a "$dir" "$snapshot"
hold_aircraft_cfg
uninstall A
((status != 0)) || fail "held uninstall: exit status 0"
diff -r "$snapshot" "$dir" >"$E2E_TMP/diff" || fail "held uninstall: the folder changed: $(cat "$E2E_TMP/diff")"
expect_installed "held uninstall" "$E2E_TMP/ab.cfg" A B
expect_said "$E2E_TMP/uninstall.log" "aircraft.cfg: could not be replaced"
release_aircraft_cfg

# Uninstalled in the order they were not installed in.
uninstall A
((status == 0)) || fail "uninstall A: exit status $status: $(cat "$E2E_TMP/uninstall.log")"
expect_installed "uninstall A" "$E2E_TMP/b.cfg" B
uninstall B
((status == 0)) || fail "uninstall B: exit status $status: $(cat "$E2E_TMP/uninstall.log")"
expect_as_before "uninstall A, then B"
expect_installed "uninstall A, then B" "$before/aircraft.cfg"

# Any folder name.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Самолёт 日本'
dir=$(aircraft_dir)
reset_folder
run_setup A
((status == 0)) || fail "install into $AIRCRAFT_WIN: exit status $status: $(cat "$E2E_TMP/setup.log")"
cmp -s "$E2E_TMP/a.cfg" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: aircraft.cfg is not as expected"
[[ -f "$dir/${UNINSTALLER[A]}.exe" ]] || fail "$AIRCRAFT_WIN: no ${UNINSTALLER[A]}.exe"
uninstall A
((status == 0)) || fail "uninstall from $AIRCRAFT_WIN: exit status $status"
expect_as_before "uninstall from $AIRCRAFT_WIN"
echo "PASS"
