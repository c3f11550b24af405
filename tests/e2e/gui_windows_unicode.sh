#!/usr/bin/env bash
# Both Windows programs under Wine in folders named outside the system's ANSI
# code page (Windows-1252: Wine's under the C.UTF-8 locale), which their
# manifests' UTF-8 code page lets them reach: Osterlin.exe finds its files,
# rebuilds aircraft.cfg and stores its own path as it is; cfgmerge.exe
# rebuilds aircraft.cfg given the folder and in the current folder, keeps the
# backup, and names the folder right when it fails.
#   gui_windows_unicode.sh Osterlin.exe cfgmerge.exe
osterlin=${1:?usage: gui_windows_unicode.sh Osterlin.exe cfgmerge.exe}
cfgmerge=${2:?usage: gui_windows_unicode.sh Osterlin.exe cfgmerge.exe}
# Wine reads file names and arguments in the locale's character set, and the
# C.UTF-8 locale gives every Windows program Windows-1252, whatever the
# machine's own locale.
export LC_ALL=C.UTF-8
# shellcheck source=gui_windows_lib.sh
source "$(dirname "$0")/gui_windows_lib.sh"

start_xvfb 1024x768x24
new_prefix

# Cyrillic; Japanese whose last character before a '\' ends in 0x5C in
# Shift-JIS (a trail byte the folder split must skip there, while UTF-8 has no
# such bytes); both, with a blank, at the root of the drive.
folders=(
  'C:\Flight Sim\SimObjects\Самолёт Ту-154'
  'C:\フライト\機体表\ソ'
  'C:\Самолёт 日本'
)

# run_cfgmerge [ARGS...]: cfgmerge.exe from the aircraft folder, started in
# the current folder; sets status and err.
run_cfgmerge() {
  status=0
  "$WINE" "$AIRCRAFT_WIN\\cfgmerge.exe" "$@" 2>"$E2E_TMP/err" || status=$?
  err=$(tr -d '\r' <"$E2E_TMP/err")
}

for AIRCRAFT_WIN in "${folders[@]}"; do
  dir=$(aircraft_dir)
  cd "$E2E_TMP"

  # Osterlin.exe: the merge, and its path and the window's place stored.
  make_aircraft "$osterlin"
  start_program
  wait_program_exit
  ((PROGRAM_STATUS == 0)) || fail "$AIRCRAFT_WIN: exit status $PROGRAM_STATUS"
  cmp -s "$E2E_TMP/expected.cfg" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: aircraft.cfg not rebuilt"
  [[ ! -e "$dir/core_tmp.cfg" ]] || fail "$AIRCRAFT_WIN: core_tmp.cfg left behind"
  program=$(reg_string Program)
  [[ $program == "$AIRCRAFT_WIN\\Osterlin.exe" ]] || fail "$AIRCRAFT_WIN: Program is '$program'"
  [[ $(reg_value Top) == "REG_SZ 330" && $(reg_value Left) == "REG_SZ 302" ]] ||
    fail "$AIRCRAFT_WIN: position $(reg_value Top), $(reg_value Left)"

  # cfgmerge.exe given the folder, from elsewhere, with a backup.
  make_aircraft "$osterlin"
  cp "$dir/aircraft.cfg" "$E2E_TMP/original.cfg"
  cp "$cfgmerge" "$dir/cfgmerge.exe"
  run_cfgmerge --backup "$AIRCRAFT_WIN"
  ((status == 0)) || fail "$AIRCRAFT_WIN: cfgmerge exit status $status ($err)"
  cmp -s "$E2E_TMP/expected.cfg" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: cfgmerge did not rebuild"
  cmp -s "$E2E_TMP/original.cfg" "$dir/aircraft.cfg.bak" || fail "$AIRCRAFT_WIN: no backup"

  # In the current folder, given no folder.
  cp "$E2E_TMP/original.cfg" "$dir/aircraft.cfg"
  cd "$dir"
  run_cfgmerge
  ((status == 0)) || fail "$AIRCRAFT_WIN: cfgmerge in the folder: exit status $status ($err)"
  cmp -s "$E2E_TMP/expected.cfg" "$dir/aircraft.cfg" || fail "$AIRCRAFT_WIN: cfgmerge in the folder"
  cd "$E2E_TMP"

  # Without core.cfg: the reason names the file by its whole path.
  rm "$dir/core.cfg"
  run_cfgmerge "$AIRCRAFT_WIN"
  ((status == 1)) || fail "$AIRCRAFT_WIN: cfgmerge without core.cfg: exit status $status"
  [[ $err == *"$AIRCRAFT_WIN\\core.cfg:"* ]] || fail "$AIRCRAFT_WIN: the reason misnames the file: $err"
done
echo "PASS"
