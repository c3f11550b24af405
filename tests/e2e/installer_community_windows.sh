#!/usr/bin/env bash
# The sample livery package for a package of the newer simulators
# (examples/installer/community-livery.nsi, "A") and a second one made from
# the same script with a livery folder of the tests' own ("B": another title
# and texture folder, its section numbered 7 with LF line ends), under Wine
# and Xvfb, on a Community package made from examples/community-package (a
# manifest.json with a total_package_size, a layout.json, an aircraft.cfg of
# the newer layout with CR LF ends and two liveries), started as scripts
# start installers (/S /D=...) and as a user does:
# - install into a folder that is not such a package (the aircraft's folder
#   within it; a package without its layout.json): status 2, nothing made;
# - layout.json held open by another program, as a running simulator holds
#   it: an install ends with status 2 and leaves the package as it was;
# - install A, A again, B: aircraft.cfg the old bytes with A's section, then
#   B's, added after the last livery with CR LF ends; the texture folders
#   and uninstallers, and nothing else, added; after each step layout.json
#   lists every file of the package with its size and date, and
#   manifest.json's total_package_size adds them up; an uninstall entry each;
# - with layout.json held, an uninstall ends with status 2 and changes
#   nothing, silently and when the user answers No; answered Yes, it removes
#   the files, says that layout.json could not follow and ends with status
#   2; installing that livery again makes the package whole and true;
# - uninstalled in the order of the installs and in the other order: each
#   step leaves a true package, and the last one the package as it was,
#   byte for byte, but for the dates in layout.json of the files the steps
#   rewrote (aircraft.cfg); manifest.json exactly as it was;
# - a package named in Cyrillic and Japanese: install and uninstall.
#   installer_community_windows.sh SETUP_A.EXE SETUP_B.EXE EXAMPLES_DIR LIVERY_B_DIR HOLD_OPEN.EXE
usage="usage: installer_community_windows.sh SETUP_A.EXE SETUP_B.EXE EXAMPLES_DIR LIVERY_B_DIR HOLD_OPEN.EXE"
setup_a=${1:?$usage}
setup_b=${2:?$usage}
examples=${3:?$usage}
livery_b=${4:?$usage}
hold_open=${5:?$usage}
# Wine reads file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
# shellcheck source=installer_lib.sh
source "$(dirname "$0")/installer_lib.sh"
# shellcheck source=package_lib.sh
source "$(dirname "$0")/package_lib.sh"

# Each livery's names, as the installers give them.
declare -A PACKAGE=([A]='Halvard HV-24 Aurora Air Community livery'
  [B]='Halvard HV-24 Harbour Pilot Community livery')
declare -A UNINSTALLER=([A]='Uninstall Aurora Air livery.exe' [B]='Uninstall Harbour Pilot livery.exe')
declare -A TEXTURE=([A]=texture.AURORA [B]=texture.HARBOUR)
declare -A LIVERY_DIR=([A]=$examples/installer/community-livery [B]=$livery_b)
declare -A SETUP_WIN=([A]='C:\Downloads\HV24-AuroraAir-Setup.exe' [B]='C:\Downloads\HV24-HarbourPilot-Setup.exe')
uninstall_key() { echo "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PACKAGE[$1]}"; }
readonly UNINSTALLER_COPY_WIN='C:\Downloads\uninstall.exe'
# The package, in the Community folder; the aircraft within it.
PACKAGE_WIN='C:\Flight Sim\Community\halvard-hv24-liveries'
readonly AIRCRAFT='SimObjects/Airplanes/Halvard HV-24 Liveries'

start_xvfb 1024x768x24
new_prefix
dir=$(unix_path "$PACKAGE_WIN")
mkdir -p "$(unix_path 'C:\Downloads')"
cp "$setup_a" "$(unix_path "${SETUP_WIN[A]}")"
cp "$setup_b" "$(unix_path "${SETUP_WIN[B]}")"

# The package as the liveries find it; a copy stays in $before to compare
# with. Its layout.json lists its files with their sizes (the dates are those
# of the files where the package was made).
before=$E2E_TMP/before
mkdir -p "$before"
cp -r "$examples/community-package/." "$before/"
layout_of "$before" >"$E2E_TMP/fixture_layout.json"
[[ $(masked "$before/layout.json") == "$(masked "$E2E_TMP/fixture_layout.json")" ]] ||
  fail "examples/community-package/layout.json does not list the package's files: $(diff \
    <(masked "$E2E_TMP/fixture_layout.json") <(masked "$before/layout.json"))"
manifest_of "$before" "$before/layout.json" | cmp -s - "$before/manifest.json" ||
  fail "examples/community-package/manifest.json's total_package_size is not the package's"
aircraft_cfg=$before/$AIRCRAFT/aircraft.cfg
[[ $(tail -c 2 "$aircraft_cfg" | od -An -c | tr -d ' ') == '\r\n' ]] ||
  fail "the example aircraft.cfg does not end with CR LF"

# What --add makes of the example aircraft.cfg, whose last livery ends the
# file: its bytes, then for each added livery a blank line and its section,
# numbered on from there, with CR LF ends like the rest of the file.
section() {  # section PACKAGE N
  sed -e 's/\r$//' -e "1s/^\\(\\[fltsim\\.\\)[0-9]*\\]/\\1$2]/I" -e 's/$/\r/' \
    "${LIVERY_DIR[$1]}/livery.cfg"
}
with_liveries() {  # with_liveries [PACKAGE N]...
  cat "$aircraft_cfg"
  while (($# > 0)); do
    printf '\r\n'
    section "$1" "$2"
    shift 2
  done
}
with_liveries A 2 >"$E2E_TMP/a.cfg"
with_liveries A 2 B 3 >"$E2E_TMP/ab.cfg"
with_liveries B 2 >"$E2E_TMP/b.cfg"
with_liveries B 2 A 3 >"$E2E_TMP/ba.cfg"

# expect_files WHAT CFG PACKAGE...: aircraft.cfg holds CFG's bytes; the
# package holds its own files as they were, and the texture folder (as its
# livery folder has it) and uninstaller of each PACKAGE named, and nothing
# else; its layout.json and manifest.json are true. expect_installed also
# wants an uninstall entry, for this package, of exactly those packages.
expect_files() {
  local what=$1 cfg=$2 package want=$E2E_TMP/want
  shift 2
  cmp -s "$cfg" "$dir/$AIRCRAFT/aircraft.cfg" ||
    fail "$what: aircraft.cfg is not as expected: $(diff <(tr -d '\r' <"$cfg") <(tr -d '\r' <"$dir/$AIRCRAFT/aircraft.cfg"))"
  rm -rf "$want"
  mkdir -p "$want"
  cp -a "$before/." "$want/"
  cp "$cfg" "$want/$AIRCRAFT/aircraft.cfg"
  for package in "$@"; do
    cp -r "${LIVERY_DIR[$package]}/${TEXTURE[$package]}" "$want/$AIRCRAFT/"
    [[ -f "$dir/${UNINSTALLER[$package]}" ]] || fail "$what: no ${UNINSTALLER[$package]}"
    : >"$want/${UNINSTALLER[$package]}"  # compared by name only
  done
  diff -r -x 'Uninstall * livery.exe' -x layout.json -x manifest.json "$want" "$dir" >"$E2E_TMP/diff" ||
    fail "$what: the package is not as expected: $(cat "$E2E_TMP/diff")"
  diff <(cd "$want" && find . | LC_ALL=C sort) <(cd "$dir" && find . | LC_ALL=C sort) >"$E2E_TMP/diff" ||
    fail "$what: the package holds other files: $(cat "$E2E_TMP/diff")"
  expect_true_package "$what" "$dir"
}
expect_installed() {
  local package
  expect_files "$@"
  for package in A B; do
    if [[ " ${*:3} " == *" $package "* ]]; then
      [[ $(reg_value UninstallString "$(uninstall_key "$package")") == "REG_SZ \"$PACKAGE_WIN\\${UNINSTALLER[$package]}\"" ]] ||
        fail "$1: uninstall entry of $package: '$(reg_value UninstallString "$(uninstall_key "$package")")'"
    else
      [[ -z $(reg_value UninstallString "$(uninstall_key "$package")") ]] ||
        fail "$1: $package has an uninstall entry"
    fi
  done
}

# expect_as_found WHAT: the package as it was before the first install, byte
# for byte, but for layout.json's dates, which follow the files the steps
# rewrote; and true.
expect_as_found() {
  diff -r -x layout.json "$before" "$dir" >"$E2E_TMP/diff" ||
    fail "$1: the package changed: $(cat "$E2E_TMP/diff")"
  diff <(masked "$before/layout.json") <(masked "$dir/layout.json") >"$E2E_TMP/diff" ||
    fail "$1: layout.json changed: $(cat "$E2E_TMP/diff")"
  expect_true_package "$1" "$dir"
}

# run_setup PACKAGE ARGS...: the livery's installer into the package,
# through cmd, which hands /D=... on with its blanks and no quotes, as the
# installer wants it. Sets status.
run_setup() {
  status=0
  "$WINE" cmd /c "${SETUP_WIN[$1]} ${*:2} /D=$PACKAGE_WIN" 2>>"$E2E_TMP/setup.log" || status=$?
}

# uninstall PACKAGE: the livery's uninstaller, silently, as the list of
# installed programs starts it; it goes on from a copy of itself in the
# temporary folder: wait for every program of the prefix to end.
uninstall() {
  "$WINE" "$PACKAGE_WIN\\${UNINSTALLER[$1]}" /S 2>>"$E2E_TMP/setup.log" ||
    fail "the uninstaller of $1 did not start"
  wait_for 120 programs_ended || fail "the uninstaller of $1 did not end: $(wine_server_state "$WINEPREFIX")"
}

# copy_uninstaller PACKAGE: the livery's uninstaller as UNINSTALLER_COPY_WIN,
# which run_uninstaller_copy ARGS... runs on the package with ARGS, waited
# for, setting status.
copy_uninstaller() {
  cp "$dir/${UNINSTALLER[$1]}" "$(unix_path "$UNINSTALLER_COPY_WIN")"
}
run_uninstaller_copy() {
  status=0
  "$WINE" cmd /c "$UNINSTALLER_COPY_WIN $* _?=$PACKAGE_WIN" 2>>"$E2E_TMP/setup.log" || status=$?
}

# Folders that are not such a package: status 2, nothing made or changed.
# One a line: what it is | the folder | the setup function making it.
no_package_aircraft() { mkdir -p "$dir" && cp -a "$before/$AIRCRAFT/." "$dir/"; }
no_package_layout() { reset_folder && rm "$dir/layout.json"; }
no_package_manifest() { reset_folder && rm "$dir/manifest.json"; }
read -r -d '' not_packages <<EOF || true
the aircraft's folder within the package | $PACKAGE_WIN\\${AIRCRAFT//\//\\} | no_package_aircraft
a package without its layout.json | $PACKAGE_WIN | no_package_layout
a package without its manifest.json | $PACKAGE_WIN | no_package_manifest
EOF
package_win=$PACKAGE_WIN
while IFS='|' read -r what folder setup; do
  what=${what% } folder=${folder# } folder=${folder% } setup=${setup# }
  PACKAGE_WIN=$folder dir=$(unix_path "$folder")
  rm -rf "$(unix_path "$package_win")"
  $setup
  snapshot=$E2E_TMP/snapshot
  rm -rf "$snapshot" && cp -a "$dir" "$snapshot"
  run_setup A /S
  ((status == 2)) || fail "install into $what: exit status $status"
  diff -r "$snapshot" "$dir" >"$E2E_TMP/diff" || fail "install into $what: it changed: $(cat "$E2E_TMP/diff")"
done <<<"$not_packages"
PACKAGE_WIN=$package_win dir=$(unix_path "$PACKAGE_WIN")

# An install that cannot write layout.json: status 2, and the package as it
# was (the files it put in taken out again).
reset_folder
hold_file "$PACKAGE_WIN\\layout.json"
run_setup A /S
((status == 2)) || fail "install with layout.json held: exit status $status"
expect_as_before "install with layout.json held"
release_held

# Install, install again, the second livery.
install_a_twice_then_b "$dir/$AIRCRAFT/aircraft.cfg" /S

# Uninstalls that cannot write layout.json change nothing: silently, and
# asked, with the answer No (the default button).
snapshot=$E2E_TMP/snapshot
rm -rf "$snapshot" && cp -a "$dir" "$snapshot"
expect_as_snapshot() {
  diff -r "$snapshot" "$dir" >"$E2E_TMP/diff" || fail "$1: the package changed: $(cat "$E2E_TMP/diff")"
}
hold_file "$PACKAGE_WIN\\layout.json"
copy_uninstaller A
run_uninstaller_copy /S
((status == 2)) || fail "held silent uninstall: exit status $status"
expect_as_snapshot "held silent uninstall"

# uninstall_as_user PACKAGE ANSWER-KEY: the livery's uninstaller, copied, as
# a user runs it: Uninstall on its first page, ANSWER-KEY in the box that
# asks, Return in the box that says the layout could not follow (answered
# Yes), then Close. Sets status and boxes (Wine's trace of the boxes).
uninstall_as_user() {
  local name=${PACKAGE[$1]}
  copy_uninstaller "$1"
  (WINEDEBUG=-all,+msgbox exec "$WINE" cmd /c "$UNINSTALLER_COPY_WIN _?=$PACKAGE_WIN") \
    2>"$E2E_TMP/boxes.log" &
  PROGRAM=$!
  E2E_PIDS+=("$PROGRAM")
  press Return "^$name Uninstall: Confirmation\$"
  press "$2" "^$name Uninstall\$"
  if [[ $2 == y ]]; then
    layout_box_shown() { grep -a -q 'MSGBOX_OnInit.*still lists them' "$E2E_TMP/boxes.log"; }
    wait_for 120 layout_box_shown || fail "no box saying that layout.json could not follow"
    press Return "^$name Uninstall\$"
  fi
  press Return "^$name Uninstall: Completed\$"
  wait_program_exit
  status=$PROGRAM_STATUS
  boxes=$(grep -a 'MSGBOX_OnInit' "$E2E_TMP/boxes.log" || true)
}
uninstall_as_user A Return
((status == 2)) || fail "held uninstall, No: exit status $status"
expect_as_snapshot "held uninstall, No"
# The box says why in cfgmerge.exe's one line, without the lines of what
# its dry run would have done.
[[ $(grep -c . <<<"$boxes") == 1 && $boxes == *"The livery could not be taken out of aircraft.cfg."* &&
  $boxes == *'cfgmerge: would fail: '*'layout.json: could not be replaced'* &&
  $boxes != *'would remove'* && $boxes == *"Remove its files anyway"* ]] ||
  fail "held uninstall, No: the box does not say why and ask: $boxes"
# Answered Yes, the files go and aircraft.cfg keeps the section; layout.json
# cannot follow, and the uninstall says so.
uninstall_as_user B y
((status == 2)) || fail "held uninstall, Yes: exit status $status"
[[ $(grep -c . <<<"$boxes") == 2 && $boxes == *"The livery's files were removed, but the package's layout.json still lists them"* ]] ||
  fail "held uninstall, Yes: the boxes do not say that layout.json could not follow: $boxes"
cmp -s "$E2E_TMP/ab.cfg" "$dir/$AIRCRAFT/aircraft.cfg" || fail "held uninstall, Yes: aircraft.cfg changed"
cmp -s "$snapshot/layout.json" "$dir/layout.json" || fail "held uninstall, Yes: layout.json changed"
[[ ! -e "$dir/$AIRCRAFT/${TEXTURE[B]}" && ! -e "$dir/${UNINSTALLER[B]}" ]] ||
  fail "held uninstall, Yes: the files of B are there"
release_held
# Installed again, the livery's section is replaced in place, its files come
# back, and the package is true again.
run_setup B /S
((status == 0)) || fail "install B after its files were removed: exit status $status"
expect_installed "install B after its files were removed" "$E2E_TMP/ab.cfg" A B

# Uninstalled in the order of the installs; then installed B first and
# uninstalled in the other order.
uninstall A
expect_installed "uninstall A" "$E2E_TMP/b.cfg" B
uninstall B
expect_installed "uninstall A, then B" "$aircraft_cfg"
expect_as_found "uninstall A, then B"
run_setup B /S
((status == 0)) || fail "install B first: exit status $status"
run_setup A /S
((status == 0)) || fail "install A after B: exit status $status"
expect_installed "install B, then A" "$E2E_TMP/ba.cfg" A B
uninstall A
expect_installed "uninstall A, B still in" "$E2E_TMP/b.cfg" B
uninstall B
expect_as_found "install B, A, uninstall A, B"
run_setup A /S
((status == 0)) || fail "install A, then B: exit status $status"
run_setup B /S
((status == 0)) || fail "install A, then B: exit status $status"
uninstall B
expect_installed "uninstall B, A still in" "$E2E_TMP/a.cfg" A
uninstall A
expect_as_found "install A, B, uninstall B, A"

# Any folder name (the uninstall entry is not looked at: `reg query` prints
# it in the console's code page).
PACKAGE_WIN='C:\Flight Sim\Community\Самолёт 日本 liveries'
dir=$(unix_path "$PACKAGE_WIN")
reset_folder
run_setup A /S
((status == 0)) || fail "install into $PACKAGE_WIN: exit status $status"
expect_files "install into $PACKAGE_WIN" "$E2E_TMP/a.cfg" A
uninstall A
expect_as_found "uninstall from $PACKAGE_WIN"
echo "PASS"
