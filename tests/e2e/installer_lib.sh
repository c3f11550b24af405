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
