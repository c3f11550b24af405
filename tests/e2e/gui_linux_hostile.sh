#!/bin/bash
# The program on folders as users' machines leave them, where nothing may
# hang: a FIFO where the store or its lock should be is a damaged store (one
# box, no window, nothing merged); a FIFO where aircraft.cfg should be is a
# file that cannot be read (the run goes on to its end, status 0).
source "$(dirname "$0")/gui_linux_lib.sh"

start_xvfb 1024x768x24

one_box() {
  BOXES=$(visible_windows Osterlin)
  [[ -n $BOXES ]]
}

for name in user.reg user.reg.lock; do
  make_aircraft
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$(dirname "$STORE")"
  mkfifo "$(dirname "$STORE")/$name"
  start_program
  wait_for 30 one_box || fail "$name as a FIFO: no message box ($(program_state))"
  [[ $(wc -w <<<"$BOXES") -eq 1 ]] || fail "$name as a FIFO: more than one box: $BOXES"
  [[ -z $(visible_windows Halvane) ]] || fail "$name as a FIFO: the progress window is shown"
  xdotool windowfocus --sync "$BOXES" key Return
  wait_program_exit
  ((EXIT_STATUS == 0)) || fail "$name as a FIFO: exit status $EXIT_STATUS"
  cmp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/original.cfg" || fail "$name as a FIFO: aircraft.cfg changed"
  [[ ! -e "$AIRCRAFT/core_tmp.cfg" ]] || fail "$name as a FIFO: the merge ran"
  [[ -p "$(dirname "$STORE")/$name" ]] || fail "$name as a FIFO: the FIFO was replaced"
done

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
