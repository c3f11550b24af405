#!/bin/bash
# The program on folders as users' machines leave them, where nothing may
# hang: a FIFO where the store should be is a damaged store (one box, no
# window, nothing merged); one where its lock should be is a leftover, cleared
# (the run goes on as ever); a FIFO where aircraft.cfg should be is a file
# that cannot be read (the run goes on to its end, status 0).
source "$(dirname "$0")/gui_linux_lib.sh"

start_xvfb 1024x768x24

one_box() {
  BOXES=$(visible_windows Osterlin)
  [[ -n $BOXES ]]
}

make_aircraft
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$(dirname "$STORE")"
mkfifo "$STORE"
start_program
wait_for 30 one_box || fail "user.reg as a FIFO: no message box ($(program_state))"
[[ $(wc -w <<<"$BOXES") -eq 1 ]] || fail "user.reg as a FIFO: more than one box: $BOXES"
[[ -z $(visible_windows Halvane) ]] || fail "user.reg as a FIFO: the progress window is shown"
xdotool windowfocus --sync "$BOXES" key Return
wait_program_exit
((EXIT_STATUS == 0)) || fail "user.reg as a FIFO: exit status $EXIT_STATUS"
cmp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/original.cfg" || fail "user.reg as a FIFO: aircraft.cfg changed"
[[ ! -e "$AIRCRAFT/core_tmp.cfg" ]] || fail "user.reg as a FIFO: the merge ran"
[[ -p "$STORE" ]] || fail "user.reg as a FIFO: the FIFO was replaced"

make_aircraft
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$(dirname "$STORE")"
mkfifo "$STORE.lock"
start_program
wait_program_exit
((EXIT_STATUS == 0)) || fail "user.reg.lock as a FIFO: exit status $EXIT_STATUS"
cmp -s "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/original.cfg" && fail "user.reg.lock as a FIFO: not merged"
[[ -n $(store_value Top) ]] || fail "user.reg.lock as a FIFO: no position written"
[[ ! -e "$STORE.lock" ]] || fail "user.reg.lock as a FIFO: the lock's name is taken"

make_aircraft
rm -rf "$XDG_CONFIG_HOME"
rm "$AIRCRAFT/aircraft.cfg"
mkfifo "$AIRCRAFT/aircraft.cfg"
start_program
progress_window() { [[ -n $(visible_windows Halvane) ]]; }
wait_for 30 progress_window || fail "aircraft.cfg as a FIFO: no window ($(program_state))"
wait_program_exit
((EXIT_STATUS == 0)) || fail "aircraft.cfg as a FIFO: exit status $EXIT_STATUS"
[[ -p "$AIRCRAFT/aircraft.cfg" ]] || fail "aircraft.cfg as a FIFO: the FIFO was replaced"
[[ -n $(store_value Top) ]] || fail "aircraft.cfg as a FIFO: no position written"

echo "gui_linux_hostile: all passed"
