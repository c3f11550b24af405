# shellcheck shell=bash
# Shared set-up of the sample installers' tests under Wine: what
# gui_windows_lib.sh gives, and the aircraft folder's copy in $before that
# each test puts back ($dir) and compares with, another program holding
# aircraft.cfg open, keys pressed in the installer's windows. Source it with
# hold_open set to hold_open.exe; AIRCRAFT_WIN names the aircraft folder.
# shellcheck source=gui_windows_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/gui_windows_lib.sh"

reset_folder() {
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -a "$before/." "$dir/"
}
expect_as_before() {
  diff -r "$before" "$dir" >"$E2E_TMP/diff" || fail "$1: the folder changed: $(cat "$E2E_TMP/diff")"
}

# An uninstaller goes on from a copy of itself in the temporary folder, so
# that it can remove itself: it has ended once every program of the prefix has.
programs_ended() { ! wine_programs_running "$WINEPREFIX"; }

# hold_file WINDOWS-PATH: another program keeps the file open (until
# release_held, which returns once it has let go), sharing reading and
# writing but not deleting, as a running simulator holds its files.
# hold_aircraft_cfg holds aircraft.cfg so.
hold_file() {
  : >"$E2E_TMP/held"
  exec {holder}> >(exec "$WINE" "$hold_open" "$1" >"$E2E_TMP/held" 2>&1)
  holder_pid=$!
  E2E_PIDS+=("$holder_pid")
  held() { grep -q '^open' "$E2E_TMP/held"; }
  wait_for 120 held || fail "$1 could not be held open: $(cat "$E2E_TMP/held")"
}
release_held() {
  exec {holder}>&-
  holder_ended() { ! process_alive "$holder_pid"; }
  wait_for 120 holder_ended || fail "the program holding a file did not end: $(wine_server_state "$WINEPREFIX")"
}
hold_aircraft_cfg() { hold_file "$AIRCRAFT_WIN\\aircraft.cfg"; }
release_aircraft_cfg() { release_held; }

# press KEY WINDOW-NAME-REGEX: waits for the window, then presses KEY in it.
press() {
  shown() { [[ -n $(visible_windows "$1") ]]; }
  wait_for 120 shown "$2" || fail "no window '$2'; windows: $(window_names $(visible_windows))"
  xdotool windowfocus --sync "$(visible_windows "$2" | head -1)"
  xdotool key "$1"
}

# The example aircraft folder (in $examples) as the livery packages A and B
# (their folders in PACKAGE_DIR) find it: the example aircraft with its
# liveries' texture folders, copied to $before to compare with; and what
# --add makes of its aircraft.cfg with A, A then B, and B alone
# ($E2E_TMP/a.cfg, ab.cfg, b.cfg): its bytes up to the end of the last line
# of its last livery ([fltsim.2]), then for each added livery a blank line
# and its section, numbered on from there and with CR LF ends like the rest
# of the file, then the rest of its bytes, from the blank line ahead of
# [General] on.
make_expected_cfgs() {
  local package
  before=$E2E_TMP/before
  mkdir -p "$before"
  cp -r "$examples/aircraft.cfg" "$examples/core.cfg" "$examples"/texture.* "$before/"
  last_livery_line=$(awk '/^\[General\]/ { exit } !/^\r?$/ { n = NR } END { print n }' "$examples/aircraft.cfg")
  [[ $(sed -n "${last_livery_line}p" "$examples/aircraft.cfg") == description=*$'\r' ]] ||
    fail "the example aircraft.cfg's last livery does not end at line $last_livery_line"
  for package in A B; do
    [[ $(head -n 1 "${PACKAGE_DIR[$package]}/livery.cfg") =~ ^\[fltsim\.[0-9]+\]$'\r'?$ ]] ||
      fail "${PACKAGE_DIR[$package]}/livery.cfg does not begin with its [fltsim.N] line"
  done
  section() {  # section PACKAGE N
    sed -e 's/\r$//' -e "1s/^\\[fltsim\\.[0-9]*\\]/[fltsim.$2]/" -e 's/$/\r/' \
      "${PACKAGE_DIR[$1]}/livery.cfg"
  }
  with_liveries() {  # with_liveries [PACKAGE N]...
    head -n "$last_livery_line" "$examples/aircraft.cfg"
    while (($# > 0)); do
      printf '\r\n'
      section "$1" "$2"
      shift 2
    done
    tail -n "+$((last_livery_line + 1))" "$examples/aircraft.cfg"
  }
  with_liveries A 3 >"$E2E_TMP/a.cfg"
  with_liveries A 3 B 4 >"$E2E_TMP/ab.cfg"
  with_liveries B 3 >"$E2E_TMP/b.cfg"
}

# install_a_twice_then_b AIRCRAFT_CFG [ARG...]: the installs every livery
# installer's test makes, through its own run_setup (given the package, then
# ARGs) and expect_installed: A, then A again, which must not write
# AIRCRAFT_CFG at all, then B after it.
install_a_twice_then_b() {
  local cfg=$1 written
  shift
  run_setup A "$@"
  ((status == 0)) || fail "install A: exit status $status$(setup_said)"
  expect_installed "install A" "$E2E_TMP/a.cfg" A
  written=$(stat -c %i "$cfg")
  run_setup A "$@"
  ((status == 0)) || fail "install A again: exit status $status$(setup_said)"
  expect_installed "install A again" "$E2E_TMP/a.cfg" A
  [[ $(stat -c %i "$cfg") == "$written" ]] || fail "install A again: aircraft.cfg was written"
  run_setup B "$@"
  ((status == 0)) || fail "install B: exit status $status$(setup_said)"
  expect_installed "install B" "$E2E_TMP/ab.cfg" A B
}
# What the last setup said, where it keeps a log.
setup_said() { [[ ! -s $E2E_TMP/setup.log ]] || printf ': %s' "$(cat "$E2E_TMP/setup.log")"; }

# inno_setup SETUP.EXE: an Inno Setup installer into the aircraft folder,
# as scripts run it, its log in $E2E_TMP/setup.log. Sets status.
inno_setup() {
  local log='C:\Downloads\setup.log'
  rm -f "$(unix_path "$log")"
  status=0
  "$WINE" "$1" /SP- /VERYSILENT /SUPPRESSMSGBOXES "/DIR=$AIRCRAFT_WIN" "/LOG=$log" \
    2>>"$E2E_TMP/wine.log" || status=$?
  cp "$(unix_path "$log")" "$E2E_TMP/setup.log" 2>/dev/null || : >"$E2E_TMP/setup.log"
}

# inno_uninstall NAME: the aircraft folder's Inno Setup uninstaller NAME.exe,
# silently, its log in $E2E_TMP/uninstall.log. Sets status. It goes on from
# a copy of itself in the temporary folder, which ends the uninstaller
# started, with the status, and then removes it: wait for every program of
# the prefix to end.
inno_uninstall() {
  local log='C:\Downloads\uninstall.log'
  rm -f "$(unix_path "$log")"
  status=0
  "$WINE" "$AIRCRAFT_WIN\\$1.exe" /VERYSILENT /SUPPRESSMSGBOXES "/LOG=$log" \
    2>>"$E2E_TMP/wine.log" || status=$?
  wait_for 120 programs_ended || fail "the uninstaller $1 did not end"
  cp "$(unix_path "$log")" "$E2E_TMP/uninstall.log" 2>/dev/null || : >"$E2E_TMP/uninstall.log"
}

# expect_said LOG TEXT...: the log holds each TEXT.
expect_said() {
  local log=$1 text
  shift
  for text in "$@"; do
    grep -a -q -F "$text" "$log" || fail "the log does not say '$text': $(cat "$log")"
  done
}
