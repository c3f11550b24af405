#!/bin/bash
# The store raises while the form is made: exactly one message box, captioned
# with the program's name, no progress window, nothing merged, the store's
# file left as it was, and status 0 once the box is answered.
source "$(dirname "$0")/gui_linux_lib.sh"

start_xvfb 1024x768x24

# name|contents of user.reg (printf format)|what "Top" holds afterwards
cases=(
  'damaged|this is not a registry file\r\n"Top"="1\r\n|'
  'Top not a string|REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\r\n"Top"=dword:0000014a\r\n|"Top"=dword:0000014a'
)

one_box() {
  BOXES=$(visible_windows Osterlin)
  [[ -n $BOXES ]]
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name contents top <<<"$entry"
  make_aircraft
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$(dirname "$STORE")"
  # shellcheck disable=SC2059 # the contents are a printf format
  printf "$contents" >"$STORE"
  cp "$STORE" "$E2E_TMP/store.orig"
  start_program
  wait_for 30 one_box || fail "$name: no message box"
  [[ $(wc -w <<<"$BOXES") -eq 1 ]] || fail "$name: more than one box: $BOXES"
  [[ -z $(visible_windows Halvane) ]] || fail "$name: the progress window is shown"
  process_alive "$PROGRAM" || fail "$name: the program ended with the box open"
  [[ ! -e "$AIRCRAFT/core_tmp.cfg" ]] || fail "$name: the merge ran"

  # No window manager gives the box the focus: give it, then press Return.
  xdotool windowfocus --sync "$BOXES" key Return
  wait_program_exit
  ((EXIT_STATUS == 0)) || fail "$name: exit status $EXIT_STATUS"
  cmp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/original.cfg" || fail "$name: aircraft.cfg changed"
  [[ -z $(store_value Left) && $(store_value Top) == "$top" ]] ||
    fail "$name: a position was written"
  if [[ -z $top ]]; then
    cmp "$STORE" "$E2E_TMP/store.orig" || fail "$name: the damaged store was overwritten"
  fi
  [[ ! -s "$E2E_TMP/stderr" ]] || fail "$name: stderr holds: $(cat "$E2E_TMP/stderr")"
done
