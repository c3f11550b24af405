#!/usr/bin/env bash
# The sample livery package (examples/installer/livery.nsi, "A") and a second
# one made from the same script with a package folder of the tests' own
# ("B": another title and texture folder, its section numbered 5 with LF
# line ends), under Wine and Xvfb, on an aircraft folder made from examples/
# (three liveries ahead of [General], CR LF), started as scripts start
# installers (/S /D=...) and as a user does:
# - install into a folder that holds no aircraft.cfg: status 2, nothing made;
# - install A: status 0; aircraft.cfg the old bytes with A's section added
#   as [fltsim.3] after [fltsim.2], with CR LF ends; A's texture folder and
#   uninstaller, and nothing else, added to the folder; an uninstall entry;
# - install A again: aircraft.cfg not written at all;
# - install B: its section added as [fltsim.4], after A's;
# - uninstall A, then B, out of the order of their installs: B's section
#   moves down to [fltsim.3], then the folder is exactly as before the first
#   install, and the uninstall entries are gone;
# - aircraft.cfg held open by another program, as a running simulator holds
#   it, so that it cannot be replaced: an install ends with status 2 and the
#   folder stays exactly as it was; an uninstall ends with status 2 and
#   changes nothing, silently and when the user answers No to its question;
#   answered Yes, it removes the livery's files and leaves aircraft.cfg, and
#   installing that livery again brings the folder back to the state before;
# - a folder named in Cyrillic and Japanese: install and uninstall.
#   installer_add_windows.sh SETUP_A.EXE SETUP_B.EXE EXAMPLES_DIR PACKAGE_B_DIR HOLD_OPEN.EXE
usage="usage: installer_add_windows.sh SETUP_A.EXE SETUP_B.EXE EXAMPLES_DIR PACKAGE_B_DIR HOLD_OPEN.EXE"
setup_a=${1:?$usage}
setup_b=${2:?$usage}
examples=${3:?$usage}
package_b=${4:?$usage}
hold_open=${5:?$usage}
# Wine reads file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
# shellcheck source=installer_lib.sh
source "$(dirname "$0")/installer_lib.sh"

# Each package's names, as the installers give them.
declare -A PACKAGE=([A]='Halvard HV-24 Polar Survey livery' [B]='Halvard HV-24 Coastal Patrol livery')
declare -A UNINSTALLER=([A]='Uninstall Polar Survey livery.exe' [B]='Uninstall Coastal Patrol livery.exe')
declare -A TEXTURE=([A]=texture.polar [B]=texture.coastal)
declare -A PACKAGE_DIR=([A]=$examples/installer/package [B]=$package_b)
declare -A SETUP_WIN=([A]='C:\Downloads\HV24-PolarSurvey-Setup.exe' [B]='C:\Downloads\HV24-CoastalPatrol-Setup.exe')
uninstall_key() { echo "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PACKAGE[$1]}"; }
# Uninstallers run from a copy here, with _?=: as an uninstaller runs itself
# from a copy in the temporary folder, but waited for, with its exit status.
readonly UNINSTALLER_COPY_WIN='C:\Downloads\uninstall.exe'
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
# (as its package has it) and uninstaller of each PACKAGE named, and nothing
# else; exactly those packages have an uninstall entry, for this folder.
expect_installed() {
  local what=$1 cfg=$2 package want=$E2E_TMP/want
  shift 2
  cmp -s "$cfg" "$dir/aircraft.cfg" ||
    fail "$what: aircraft.cfg is not as expected: $(diff <(tr -d '\r' <"$cfg") <(tr -d '\r' <"$dir/aircraft.cfg"))"
  rm -rf "$want"
  mkdir -p "$want"
  cp -a "$before/." "$want/"
  cp "$cfg" "$want/aircraft.cfg"
  for package in "$@"; do
    cp -r "${PACKAGE_DIR[$package]}/${TEXTURE[$package]}" "$want/"
    [[ -f "$dir/${UNINSTALLER[$package]}" ]] || fail "$what: no ${UNINSTALLER[$package]}"
    : >"$want/${UNINSTALLER[$package]}"  # compared by name only
  done
  diff -r -x 'Uninstall * livery.exe' "$want" "$dir" >"$E2E_TMP/diff" ||
    fail "$what: the folder is not as expected: $(cat "$E2E_TMP/diff")"
  diff <(cd "$want" && ls -A) <(cd "$dir" && ls -A) >"$E2E_TMP/diff" ||
    fail "$what: the folder holds other files: $(cat "$E2E_TMP/diff")"
  for package in A B; do
    if [[ " $* " == *" $package "* ]]; then
      [[ $(reg_value UninstallString "$(uninstall_key "$package")") == "REG_SZ \"$AIRCRAFT_WIN\\${UNINSTALLER[$package]}\"" ]] ||
        fail "$what: uninstall entry of $package: '$(reg_value UninstallString "$(uninstall_key "$package")")'"
    else
      [[ -z $(reg_value UninstallString "$(uninstall_key "$package")") ]] ||
        fail "$what: $package has an uninstall entry"
    fi
  done
}

# run_setup PACKAGE ARGS...: the package's installer into the aircraft
# folder, through cmd, which hands /D=... on with its blanks and no quotes,
# as the installer wants it. Sets status.
run_setup() {
  status=0
  "$WINE" cmd /c "${SETUP_WIN[$1]} ${*:2} /D=$AIRCRAFT_WIN" 2>>"$E2E_TMP/setup.log" || status=$?
}

# uninstall PACKAGE: the package's uninstaller, silently, as the list of
# installed programs starts it. It goes on from a copy of itself in the
# temporary folder, so that it can remove itself: wait for every program of
# the prefix to end.
uninstall() {
  "$WINE" "$AIRCRAFT_WIN\\${UNINSTALLER[$1]}" /S 2>>"$E2E_TMP/setup.log" ||
    fail "the uninstaller of $1 did not start"
  wait_for 120 programs_ended || fail "the uninstaller of $1 did not end"
}

# copy_uninstaller PACKAGE: the package's uninstaller as UNINSTALLER_COPY_WIN,
# which runs_uninstaller_copy ARGS... runs on the aircraft folder with ARGS,
# setting status.
copy_uninstaller() {
  cp "$dir/${UNINSTALLER[$1]}" "$(unix_path "$UNINSTALLER_COPY_WIN")"
}
run_uninstaller_copy() {
  status=0
  "$WINE" cmd /c "$UNINSTALLER_COPY_WIN $* _?=$AIRCRAFT_WIN" 2>>"$E2E_TMP/setup.log" || status=$?
}

# A folder that holds no aircraft.cfg (silent installs pass no folder page),
# here none at all: status 2, and nothing is made.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\No such aircraft'
run_setup A /S
((status == 2)) || fail "install into a folder without aircraft.cfg: exit status $status"
[[ ! -e $(aircraft_dir) ]] || fail "install into a folder without aircraft.cfg: the folder was made"
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Halvard HV-24'

# An install that cannot change aircraft.cfg: status 2, and it takes back
# the files it put in.
reset_folder
hold_aircraft_cfg
run_setup A /S
((status == 2)) || fail "held install: exit status $status"
expect_as_before "held install"
expect_installed "held install" "$before/aircraft.cfg"
release_aircraft_cfg

# Install, install again, the second livery.
install_a_twice_then_b "$dir/aircraft.cfg" /S

# Uninstalls that cannot change aircraft.cfg change nothing: silently, and
# asked, with the answer No (the default button); answered Yes, the files go.
snapshot=$E2E_TMP/snapshot
cp -a "$dir" "$snapshot"
expect_as_snapshot() {
  diff -r "$snapshot" "$dir" >"$E2E_TMP/diff" || fail "$1: the folder changed: $(cat "$E2E_TMP/diff")"
}
hold_aircraft_cfg
copy_uninstaller A
run_uninstaller_copy /S
((status == 2)) || fail "held silent uninstall: exit status $status"
expect_as_snapshot "held silent uninstall"
expect_installed "held silent uninstall" "$E2E_TMP/ab.cfg" A B

# uninstall_as_user PACKAGE ANSWER-KEY: the package's uninstaller, copied,
# as a user runs it: Uninstall on its first page, ANSWER-KEY in the box that
# asks, then Close. Sets status. The box must say why and ask; Wine's trace
# of message boxes holds its text.
uninstall_as_user() {
  local name=${PACKAGE[$1]} boxes
  copy_uninstaller "$1"
  (WINEDEBUG=-all,+msgbox exec "$WINE" cmd /c "$UNINSTALLER_COPY_WIN _?=$AIRCRAFT_WIN") \
    2>"$E2E_TMP/boxes.log" &
  PROGRAM=$!
  E2E_PIDS+=("$PROGRAM")
  press Return "^$name Uninstall: Confirmation\$"
  press "$2" "^$name Uninstall\$"
  press Return "^$name Uninstall: Completed\$"
  wait_program_exit
  status=$PROGRAM_STATUS
  boxes=$(grep -a 'MSGBOX_OnInit' "$E2E_TMP/boxes.log" || true)
  [[ $(grep -c . <<<"$boxes") == 1 ]] || fail "not exactly one message box: $boxes"
  [[ $boxes == *"The livery could not be taken out of aircraft.cfg."* &&
    $boxes == *'aircraft.cfg: could not be replaced'* &&
    $boxes == *"Remove its files anyway"* ]] || fail "the box does not say why and ask: $boxes"
}
uninstall_as_user A Return
((status == 2)) || fail "held uninstall, No: exit status $status"
expect_as_snapshot "held uninstall, No"
uninstall_as_user B y
((status == 0)) || fail "held uninstall, Yes: exit status $status"
expect_installed "held uninstall, Yes" "$E2E_TMP/ab.cfg" A
release_aircraft_cfg
# Installed again, the livery's section is replaced in place and its files
# come back.
run_setup B /S
((status == 0)) || fail "install B after its files were removed: exit status $status"
expect_installed "install B after its files were removed" "$E2E_TMP/ab.cfg" A B

# Uninstalled in the order they were not installed in.
uninstall A
expect_installed "uninstall A" "$E2E_TMP/b.cfg" B
uninstall B
expect_as_before "uninstall A, then B"
expect_installed "uninstall A, then B" "$before/aircraft.cfg"

# Any folder name.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Самолёт 日本'
dir=$(aircraft_dir)
reset_folder
run_setup A /S
((status == 0)) || fail "install into $AIRCRAFT_WIN: exit status $status"
cmp -s "$E2E_TMP/a.cfg" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: aircraft.cfg is not as expected"
[[ -f "$dir/${UNINSTALLER[A]}" ]] || fail "$AIRCRAFT_WIN: no ${UNINSTALLER[A]}"
uninstall A
expect_as_before "uninstall from $AIRCRAFT_WIN"
echo "PASS"
