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

shot() { import -window root "$1"; }
at() { pixel "$1" $((LEFT + $2)) $((TOP + $3)); }
# count_colour FILE COLOUR X Y W H: pixels of exactly COLOUR in the
# window-relative rectangle.
count_colour() {
  convert "$1" -crop "$5x$6+$((LEFT + $3))+$((TOP + $4))" +repage \
    -fill white +opaque "$2" -fill black -opaque "$2" \
    -format '%[fx:round(w*h*(1-mean))]' info:
}
# extent FILE COLOUR X Y W H: "right bottom" of the pixels of exactly COLOUR
# in the rectangle, relative to it.
extent() {
  convert "$1" -crop "$5x$6+$((LEFT + $3))+$((TOP + $4))" +repage \
    -fill white +opaque "$2" -trim -format '%[fx:page.x+w] %[fx:page.y+h]' info:
}

start_program
progress_window_shown() { [[ -n $(visible_windows '^Halvane$') ]]; }
wait_for 120 progress_window_shown || fail "no progress window"
shot "$E2E_TMP/start.png"

# Where and how big: centred, (1024 - 420) / 2 and (768 - 108) / 2.
window=$(visible_windows '^Halvane$' | head -1)
geometry=$(xdotool getwindowgeometry "$window")
[[ $geometry == *"Position: $LEFT,$TOP "* ]] || fail "window not at $LEFT,$TOP: $geometry"
[[ $geometry == *"Geometry: ${WIDTH}x$HEIGHT"* ]] || fail "window not ${WIDTH}x$HEIGHT: $geometry"

# The form's own icon, in both sizes the window class asks for.
icons=$(xprop -id "$window" _NET_WM_ICON)
[[ $icons == *"Icon (32 x 32)"* && $icons == *"Icon (16 x 16)"* ]] || fail "the window has no icon"

# The panel's colours. Highlight on the raised bevel's top and left and the
# lowered bevel's right; shadow on the raised bevel's right and bottom, the
# lowered bevel's left and the client edge's outer top and left.
highlight=$(at "$E2E_TMP/start.png" 3 54)
shadow=$(at "$E2E_TMP/start.png" 416 54)
face=$(at "$E2E_TMP/start.png" 200 92)
for place in "210 3" "411 54"; do
  [[ $(at "$E2E_TMP/start.png" $place) == "$highlight" ]] || fail "no highlight at $place"
done
for place in "7 54" "210 104" "210 7" "0 54"; do
  [[ $(at "$E2E_TMP/start.png" $place) == "$shadow" ]] || fail "no shadow at $place"
done
[[ $highlight != "$shadow" && $highlight != "$face" && $shadow != "$face" ]] ||
  fail "bevel colours not distinct: highlight $highlight shadow $shadow face $face"

# Shadowed captions: white faces over black shadows 2 px to the right and
# 1 px down; the same glyphs, so the black reaches exactly that much further.
status_area="20 18 300 40"
maker_area="280 55 130 38"
for area in "$status_area" "$maker_area"; do
  black=$(extent "$E2E_TMP/start.png" black $area)
  white=$(extent "$E2E_TMP/start.png" white $area)
  read -r white_right white_bottom <<<"$white"
  [[ $black == "$((white_right + 2)) $((white_bottom + 1))" ]] ||
    fail "caption in $area not shadowed: black ends at $black, white at $white"
done
# The maker caption is right-aligned: its shadow ends at x = 385 in the panel.
# The glyphs' ink may stop a pixel or two before the text's end; left-aligned
# at x = 305 it would stop about ten pixels earlier.
read -r maker_right _ <<<"$(extent "$E2E_TMP/start.png" black $maker_area)"
((maker_right >= 385 + 2 - 280 - 3 && maker_right <= 385 + 2 - 280)) ||
  fail "maker caption not ending at 385: its shadow ends at $((maker_right + 280 - 2))"

if [[ -n ${OSTERLIN_SAVE_SCREENSHOT:-} ]]; then
  convert "$E2E_TMP/start.png" -crop "${WIDTH}x$HEIGHT+$LEFT+$TOP" +repage \
    "$OSTERLIN_SAVE_SCREENSHOT"
fi

# The start caption reaches far to the right; "...Done..." does not. The
# first tick turns it while the window stays.
tail_of_status="150 18 170 40"
(($(count_colour "$E2E_TMP/start.png" black $tail_of_status) > 0)) ||
  fail "start caption not shown"
status_turned() {
  shot "$E2E_TMP/now.png"
  progress_window_shown || fail "the window closed before the status changed"
  (($(count_colour "$E2E_TMP/now.png" black $tail_of_status) == 0)) &&
    (($(count_colour "$E2E_TMP/now.png" black 20 18 120 40) > 0))
}
wait_for 120 status_turned || fail "the status caption did not change"
[[ $(extent "$E2E_TMP/now.png" black $maker_area) == "$(extent "$E2E_TMP/start.png" black $maker_area)" ]] ||
  fail "the maker caption changed"

status=$(wait_program_exit)
[[ $status == 0 ]] || fail "exit status $status"

dir=$(aircraft_dir)
cmp "$E2E_TMP/expected.cfg" "$dir/aircraft.cfg" || fail "aircraft.cfg not rebuilt as expected"
[[ ! -e "$dir/core_tmp.cfg" ]] || fail "core_tmp.cfg left behind"

for expected in "Program=REG_SZ $AIRCRAFT_WIN\\Osterlin.exe" "Top=REG_SZ 330" "Left=REG_SZ 302"; do
  name=${expected%%=*}
  [[ $(reg_value "$name") == "${expected#*=}" ]] ||
    fail "registry $name is '$(reg_value "$name")', not '${expected#*=}'"
done
echo "PASS"
