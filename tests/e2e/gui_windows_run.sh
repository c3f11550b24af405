#!/usr/bin/env bash
# The Windows program under Wine and Xvfb, a normal run: it shows the 420x108
# progress window centred on a 1024x768 screen, with the panel's bevels and
# the shadowed captions, turns the status caption at the first tick, ends
# with status 0, leaves aircraft.cfg rebuilt and records its path and the
# window's position in the registry.
#   gui_windows_run.sh Osterlin.exe
# With OSTERLIN_SAVE_SCREENSHOT=FILE it also saves the window as a PNG.
# Areas and places below are "X Y [W H]" words, split on purpose.
# shellcheck disable=SC2086
exe=${1:?usage: gui_windows_run.sh Osterlin.exe}
# shellcheck source=gui_windows_lib.sh
source "$(dirname "$0")/gui_windows_lib.sh"

start_xvfb 1024x768x24
new_prefix
make_aircraft "$exe"

# Window-relative geometry of what the form paints: the panel's 2 px sunken
# client edge, then a raised and a lowered 4 px bevel, then the interior.
readonly LEFT=302 TOP=330 WIDTH=420 HEIGHT=108

at() { pixel "$1" $((LEFT + $2)) $((TOP + $3)); }
# mask FILE COLOUR X Y W H OUT: the window-relative rectangle with the pixels
# of exactly COLOUR white and all others black (by way of a colour no caption
# or bevel uses, so that COLOUR may itself be black or white).
mask() {
  convert "$1" -crop "$5x$6+$((LEFT + $3))+$((TOP + $4))" +repage -alpha off \
    -fill 'rgb(1,2,3)' +opaque "$2" -fill white -opaque "$2" -fill black -opaque 'rgb(1,2,3)' "$7"
}
# count_colour FILE COLOUR X Y W H: how many pixels of exactly COLOUR.
count_colour() {
  mask "$@" png:- | convert png:- -format '%[fx:round(w*h*mean)]' info:
}
# extent FILE COLOUR X Y W H: "right bottom" (exclusive) of the pixels of
# exactly COLOUR, relative to the rectangle.
extent() {
  mask "$@" png:- | convert png:- -trim -format '%[fx:page.x+w] %[fx:page.y+h]' info:
}
# painted FILE: the window's bevels are on the screen (not the bare screen,
# nor a window still being drawn).
painted() {
  local highlight shadow
  highlight=$(at "$1" 3 54)
  shadow=$(at "$1" 416 54)
  [[ $highlight != "$shadow" && $(at "$1" 210 3) == "$highlight" && $(at "$1" 7 54) == "$shadow" ]]
}

start_program
record_frames "$E2E_TMP/frames" &
recorder=$!
E2E_PIDS+=("$recorder")
progress_window_shown() { [[ -n $(visible_windows '^Halvane$') ]]; }
wait_for 120 progress_window_shown || fail "no progress window"
window=$(visible_windows '^Halvane$' | head -1)
geometry=$(xdotool getwindowgeometry "$window")
icons=$(xprop -id "$window" _NET_WM_ICON)
wait_program_exit
((PROGRAM_STATUS == 0)) || fail "exit status $PROGRAM_STATUS"

wait "$recorder"

# Where and how big: centred, (1024 - 420) / 2 and (768 - 108) / 2.
[[ $geometry == *"Position: $LEFT,$TOP "* ]] || fail "window not at $LEFT,$TOP: $geometry"
[[ $geometry == *"Geometry: ${WIDTH}x$HEIGHT"* ]] || fail "window not ${WIDTH}x$HEIGHT: $geometry"
# The form's own icon, in both sizes the window class asks for.
[[ $icons == *"Icon (32 x 32)"* && $icons == *"Icon (16 x 16)"* ]] || fail "the window has no icon"

# The run's pictures in order: the start caption reaches far to the right,
# "...Done..." does not. The last picture with the start caption is the
# window as it stood for its first second; the first tick turns the status
# caption while the window stays.
status_tail="150 18 170 40"
status_head="20 18 120 40"
start="" turned=""
for frame in "$E2E_TMP"/frames/*.xwd; do
  painted "$frame" || continue
  if (($(count_colour "$frame" black $status_tail) > 0)); then
    [[ -z $turned ]] || fail "the start caption came back in $frame"
    start=$frame
  elif [[ -n $start && -z $turned ]] && (($(count_colour "$frame" black $status_head) > 0)); then
    turned=$frame
  fi
done
[[ -n $start ]] || fail "no picture of the start caption"
[[ -n $turned ]] || fail "no picture of the status turned after the start caption"

# The panel's colours. Highlight on the raised bevel's top and left and the
# lowered bevel's right; shadow on the raised bevel's right and bottom, the
# lowered bevel's left and the client edge's outer top and left.
highlight=$(at "$start" 3 54)
shadow=$(at "$start" 416 54)
face=$(at "$start" 200 92)
for place in "210 3" "411 54"; do
  [[ $(at "$start" $place) == "$highlight" ]] || fail "no highlight at $place"
done
for place in "7 54" "210 104" "210 7" "0 54"; do
  [[ $(at "$start" $place) == "$shadow" ]] || fail "no shadow at $place"
done
[[ $highlight != "$shadow" && $highlight != "$face" && $shadow != "$face" ]] ||
  fail "bevel colours not distinct: highlight $highlight shadow $shadow face $face"

# Shadowed captions, before and after the tick: white faces over black
# shadows 2 px to the right and 1 px down; the same glyphs, so the black
# reaches exactly that much further.
status_area="20 18 300 40"
maker_area="280 55 130 38"
for frame in "$start" "$turned"; do
  for area in "$status_area" "$maker_area"; do
    black=$(extent "$frame" black $area)
    white=$(extent "$frame" white $area)
    read -r white_right white_bottom <<<"$white"
    [[ $black == "$((white_right + 2)) $((white_bottom + 1))" ]] ||
      fail "caption in $area not shadowed in $frame: black ends at $black, white at $white"
  done
done
# The maker caption is right-aligned: its shadow ends at x = 385 in the panel
# (387 in the window). The glyphs' ink may stop a pixel or two before the
# text's end; left-aligned at x = 305 it would stop about ten pixels earlier.
read -r maker_right _ <<<"$(extent "$start" black $maker_area)"
((maker_right >= 387 - 280 - 3 && maker_right <= 387 - 280)) ||
  fail "maker caption not ending at 385: its shadow ends at $((maker_right + 280 - 2))"
[[ $(extent "$turned" black $maker_area) == "$(extent "$start" black $maker_area)" ]] ||
  fail "the maker caption changed"

if [[ -n ${OSTERLIN_SAVE_SCREENSHOT:-} ]]; then
  convert "$start" -crop "${WIDTH}x$HEIGHT+$LEFT+$TOP" +repage "$OSTERLIN_SAVE_SCREENSHOT"
fi

dir=$(aircraft_dir)
cmp "$E2E_TMP/expected.cfg" "$dir/aircraft.cfg" || fail "aircraft.cfg not rebuilt as expected"
[[ ! -e "$dir/core_tmp.cfg" ]] || fail "core_tmp.cfg left behind"

for expected in "Program=REG_SZ $AIRCRAFT_WIN\\Osterlin.exe" "Top=REG_SZ 330" "Left=REG_SZ 302"; do
  name=${expected%%=*}
  [[ $(reg_value "$name") == "${expected#*=}" ]] ||
    fail "registry $name is '$(reg_value "$name")', not '${expected#*=}'"
done
echo "PASS"
