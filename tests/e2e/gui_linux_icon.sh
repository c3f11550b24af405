#!/bin/bash
# The progress window carries the program's icon: its _NET_WM_ICON property,
# which window managers and task bars show, holds every image of
# src/app/win32/Osterlin.ico (the file the Windows build takes as its icon
# resource), pixel for pixel as ImageMagick reads that file.
#   gui_linux_icon.sh OSTERLIN OSTERLIN.ICO
source "$(dirname "$0")/gui_linux_lib.sh"
ico=${2:?usage: gui_linux_icon.sh OSTERLIN OSTERLIN.ICO}

# What _NET_WM_ICON must hold: for each image its width, its height, then its
# pixels top row first as ARGB numbers; one number a line.
expected_icon() {
  local count i
  count=$(identify "$ico" | wc -l)
  for ((i = 0; i < count; i++)); do
    convert "$ico[$i]" -format '%w\n%h\n' info:
    convert "$ico[$i]" -depth 8 rgba:- | od -An -v -tu1 | awk '
      { for (i = 1; i <= NF; i++) byte[n++] = $i }
      END { for (i = 0; i < n; i += 4) printf "%.0f\n", byte[i + 3] * 16777216 + byte[i] * 65536 + byte[i + 1] * 256 + byte[i + 2] }'
  done
}

# The window lasts two seconds: the program is held still (SIGSTOP) once its
# window is up, so that the look at it cannot come too late.
window_up_and_held() {
  kill -STOP "$PROGRAM" 2>/dev/null || return 1
  WINDOW=$(visible_windows Halvane)
  [[ -n $WINDOW ]] && return 0
  kill -CONT "$PROGRAM"
  return 1
}

start_xvfb 1024x768x24
make_aircraft
start_program
wait_for 30 window_up_and_held || fail "no progress window; $(program_state)"
xprop -id "$WINDOW" -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON |
  sed -e 's/^_NET_WM_ICON(CARDINAL)=//' -e 's/, /\n/g' >"$E2E_TMP/icon"
kill -CONT "$PROGRAM"
wait_program_exit
((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"

expected_icon >"$E2E_TMP/expected"
[[ $(wc -l <"$E2E_TMP/expected") -gt 4 ]] || fail "ImageMagick read no images from $ico"
cmp -s "$E2E_TMP/icon" "$E2E_TMP/expected" ||
  fail "the window's icon is not $ico; it begins: $(head -c 200 "$E2E_TMP/icon" | tr '\n' ' ')"
echo "PASS"
