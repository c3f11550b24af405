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
# mask FILE COLOUR X Y W H: the window-relative rectangle with the pixels of
# exactly COLOUR white and all others black (by way of a colour no caption or
# bevel uses, so that COLOUR may itself be black or white).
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

start_program
progress_window_shown() { [[ -n $(visible_windows '^Halvane$') ]]; }
wait_for 120 progress_window_shown || fail "no progress window"
window=$(visible_windows '^Halvane$' | head -1)
geometry=$(xdotool getwindowgeometry "$window")
icons=$(xprop -id "$window" _NET_WM_ICON)

# Screenshots from the window's appearance until it closes, one after the
# other (the first tick comes a second after the show, the close a second
# later); they are looked at once the run is over.
frames=0
deadline=$((SECONDS + 120))
while progress_window_shown; do
  shot "$E2E_TMP/frame$frames.png"
  frames=$((frames + 1))
  ((SECONDS < deadline)) || fail "the window stays open"
done
((frames >= 2)) || fail "the window closed before two screenshots were taken"
start=$E2E_TMP/frame0.png

# Where and how big: centred, (1024 - 420) / 2 and (768 - 108) / 2.
[[ $geometry == *"Position: $LEFT,$TOP "* ]] || fail "window not at $LEFT,$TOP: $geometry"
[[ $geometry == *"Geometry: ${WIDTH}x$HEIGHT"* ]] || fail "window not ${WIDTH}x$HEIGHT: $geometry"
# The form's own icon, in both sizes the window class asks for.
[[ $icons == *"Icon (32 x 32)"* && $icons == *"Icon (16 x 16)"* ]] || fail "the window has no icon"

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

# Shadowed captions: white faces over black shadows 2 px to the right and
# 1 px down; the same glyphs, so the black reaches exactly that much further.
status_area="20 18 300 40"
maker_area="280 55 130 38"
for area in "$status_area" "$maker_area"; do
  black=$(extent "$start" black $area)
  white=$(extent "$start" white $area)
  read -r white_right white_bottom <<<"$white"
  [[ $black == "$((white_right + 2)) $((white_bottom + 1))" ]] ||
    fail "caption in $area not shadowed: black ends at $black, white at $white"
done
# The maker caption is right-aligned: its shadow ends at x = 385 in the panel
# (387 in the window). The glyphs' ink may stop a pixel or two before the
# text's end; left-aligned at x = 305 it would stop about ten pixels earlier.
read -r maker_right _ <<<"$(extent "$start" black $maker_area)"
((maker_right >= 387 - 280 - 3 && maker_right <= 387 - 280)) ||
  fail "maker caption not ending at 385: its shadow ends at $((maker_right + 280 - 2))"

if [[ -n ${OSTERLIN_SAVE_SCREENSHOT:-} ]]; then
  convert "$start" -crop "${WIDTH}x$HEIGHT+$LEFT+$TOP" +repage "$OSTERLIN_SAVE_SCREENSHOT"
fi

# The start caption reaches far to the right; "...Done..." does not. The
# first tick turns it while the window stays, the maker caption unchanged.
status_tail="150 18 170 40"
status_head="20 18 120 40"
(($(count_colour "$start" black $status_tail) > 0)) || fail "start caption not shown"
turned=
for ((i = 1; i < frames; i++)); do
  frame=$E2E_TMP/frame$i.png
  [[ $(at "$frame" 3 54) == "$highlight" ]] || continue  # taken as the window went
  (($(count_colour "$frame" black $status_tail) == 0)) || continue
  (($(count_colour "$frame" black $status_head) > 0)) || fail "status caption gone in frame $i"
  [[ $(extent "$frame" black $maker_area) == "$(extent "$start" black $maker_area)" ]] ||
    fail "the maker caption changed in frame $i"
  turned=$i
  break
done
[[ -n $turned ]] || fail "the status caption did not change in $frames screenshots"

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
