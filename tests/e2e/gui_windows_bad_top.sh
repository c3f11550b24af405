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
# No second box and no window afterwards, up to the program's end.
nothing_shown_until_end() {
  [[ -z $(visible_windows) ]] || fail "another window appeared: $(visible_windows | xargs -r -n1 xdotool getwindowname)"
  program_ended
}
wait_for 120 nothing_shown_until_end || fail "the program did not end"
status=$(wait_program_exit)
[[ $status == 0 ]] || fail "exit status $status"

# What the program asked the system to show: one error box (MB_ICONERROR,
# 0x10), captioned with the program's title, with the store's message.
boxes=$(grep -a 'Call user32.MessageBoxA(' "$E2E_TMP/wine.log" || true)
[[ $(grep -c . <<<"$boxes") == 1 ]] || fail "not exactly one message box: $boxes"
[[ $boxes == *"\"Invalid data type for 'Top'\","*'"Osterlin",00000010)'* ]] ||
  fail "wrong message box: $boxes"

cmp "$E2E_TMP/original.cfg" "$(aircraft_dir)/aircraft.cfg" || fail "aircraft.cfg changed"
[[ ! -e "$(aircraft_dir)/core_tmp.cfg" ]] || fail "the merge ran"
[[ $(reg_value Top) == "REG_DWORD 0x14a" ]] || fail "Top changed: $(reg_value Top)"
[[ -z $(reg_value Left) ]] || fail "Left written: $(reg_value Left)"
echo "PASS"
