#!/usr/bin/env bash
# The Windows program under Wine and Xvfb with a stored "Top" of the wrong
# type (REG_DWORD): the form cannot be constructed, so the program shows
# exactly one error box with the store's message, shows no progress window,
# leaves aircraft.cfg untouched and ends with status 0 once the box is
# dismissed.
#   gui_windows_bad_top.sh Osterlin.exe
exe=${1:?usage: gui_windows_bad_top.sh Osterlin.exe}
# shellcheck source=gui_windows_lib.sh
source "$(dirname "$0")/gui_windows_lib.sh"

start_xvfb 1024x768x24
new_prefix
make_aircraft "$exe"
cp "$(aircraft_dir)/aircraft.cfg" "$E2E_TMP/original.cfg"
"$WINE" reg add 'HKCU\Software\Tarnwick\Osterlin' /v Top /t REG_DWORD /d 330 /f >/dev/null 2>&1 ||
  fail "cannot store Top"
trace_message_boxes

start_program
box_shown() { [[ -n $(visible_windows '^Osterlin$') ]]; }
wait_for 120 box_shown || fail "no message box"
[[ -z $(visible_windows '^Halvane$') ]] || fail "a progress window is shown"
count=$(visible_windows | wc -l)
[[ $count == 1 ]] || fail "$count windows are shown, not one message box"

# Dismiss it as a user would: focus it and press Return (its OK button).
box=$(visible_windows '^Osterlin$' | head -1)
xdotool windowfocus --sync "$box"
xdotool key Return
# No second box and no other window afterwards, up to the program's end (the
# dismissed box itself may take a moment to go).
nothing_else_shown_until_end() {
  local others
  others=$(visible_windows | grep -vx "$box" || true)
  [[ -z $others ]] || fail "another window appeared: $(window_names $others)"
  program_ended
}
wait_for 120 nothing_else_shown_until_end || fail "the program did not end"
wait_program_exit
((PROGRAM_STATUS == 0)) || fail "exit status $PROGRAM_STATUS"

# What the program asked the system to show: one box with the store's
# message, captioned with the program's title, an OK button alone (MB_OK, 0 in
# the low four bits) and the error icon (MB_ICONERROR, 0x10 in the next four).
boxes=$(grep -a 'Call user32.MessageBoxA(' "$E2E_TMP/wine.log" || true)
[[ $(grep -c . <<<"$boxes") == 1 ]] || fail "not exactly one message box: $boxes"
[[ $boxes == *"\"Invalid data type for 'Top'\","*'"Osterlin",'* ]] || fail "wrong message box: $boxes"
flags=$((16#$(sed -n 's/.*"Osterlin",\([0-9a-fA-F]*\)).*/\1/p' <<<"$boxes")))
(((flags & 0xF) == 0 && (flags & 0xF0) == 0x10)) || fail "not an error box with OK: $boxes"

cmp "$E2E_TMP/original.cfg" "$(aircraft_dir)/aircraft.cfg" || fail "aircraft.cfg changed"
[[ ! -e "$(aircraft_dir)/core_tmp.cfg" ]] || fail "the merge ran"
[[ $(reg_value Top) == "REG_DWORD 0x14a" ]] || fail "Top changed: $(reg_value Top)"
[[ -z $(reg_value Left) ]] || fail "Left written: $(reg_value Left)"
echo "PASS"
