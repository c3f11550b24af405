#!/bin/bash
# A normal run under a private X server at 1024x768: the window shows centred
# with its bevels and shadowed captions, turns to "...Done..." at the first
# tick, and the program ends by itself with status 0, aircraft.cfg rebuilt and
# the path and centred position in the store. A second run with a stored
# position far off the screen shows in the same place.
source "$(dirname "$0")/gui_linux_lib.sh"

start_xvfb 1024x768x24

# The window's place on a 1024x768 screen: ((1024 - 420) / 2, (768 - 108) / 2).
LEFT=302
TOP=330
FACE=212,208,200
HIGHLIGHT=255,255,255
SHADOW=128,128,128
DARK_SHADOW=64,64,64
LIGHT=212,208,200

# Shots are the window's rectangle of the screen as raw RGB, taken by the
# small grabber built beside these tests ($OSTERLIN_GRAB) and read straight
# from the file, so that polling keeps up with a window that lasts two
# seconds on a busy machine.
[[ -x ${OSTERLIN_GRAB:-} ]] || fail "OSTERLIN_GRAB does not name the grabber"
shot=0
take_shot() {
  ((++shot))
  SHOT="$E2E_TMP/shot$shot.rgb"
  "$OSTERLIN_GRAB" "$LEFT" "$TOP" 420 108 "$SHOT"
}

# window_pixel X Y: the colour at (X, Y) of the window in the last shot.
window_pixel() {
  od -An -tu1 -j $(((420 * $2 + $1) * 3)) -N3 "$SHOT" | awk '{ print $1 "," $2 "," $3 }'
}

# window_painted: the last shot shows the window's client edge and face.
window_painted() {
  [[ $(window_pixel 200 90) == "$FACE" && $(window_pixel 0 54) == "$SHADOW" ]]
}

# status_area: a digest of the status caption's rows (22 to 48) of the last shot.
status_area() {
  dd if="$SHOT" bs=$((420 * 3)) skip=22 count=27 status=none | md5sum
}

# colour_count X Y W H HEX: how many pixels of that area of the window have
# exactly that colour (RRGGBB).
colour_count() {
  convert -size 420x108 -depth 8 "rgb:$SHOT" -crop "$3x$4+$1+$2" +repage txt:- |
    grep -c " #$5 " || true
}

check_frame() {
  # Left and right edges, at mid height: the sunken client edge (2 px), the
  # raised bevel (4 px) and the lowered one (4 px), then the button face.
  local expected=(
    "0 $SHADOW" "1 $DARK_SHADOW" "2 $HIGHLIGHT" "5 $HIGHLIGHT" "6 $SHADOW" "9 $SHADOW"
    "10 $FACE" "409 $FACE" "410 $HIGHLIGHT" "413 $HIGHLIGHT" "414 $SHADOW" "417 $SHADOW"
    "418 $LIGHT" "419 $HIGHLIGHT")
  local entry x colour
  for entry in "${expected[@]}"; do
    read -r x colour <<<"$entry"
    [[ $(window_pixel "$x" 54) == "$colour" ]] ||
      fail "pixel $x,54 of the window is $(window_pixel "$x" 54), not $colour"
  done
  # Top and bottom edges, away from the captions.
  [[ $(window_pixel 200 0) == "$SHADOW" && $(window_pixel 200 3) == "$HIGHLIGHT" &&
     $(window_pixel 200 7) == "$SHADOW" && $(window_pixel 200 104) == "$SHADOW" &&
     $(window_pixel 200 107) == "$HIGHLIGHT" ]] || fail "the top or bottom bevels are wrong"
}

# The window itself: exactly 420x108 at the centred place, with no frame.
check_geometry() {
  local id geometry
  id=$(visible_windows Halvane)
  [[ $(wc -w <<<"$id") -eq 1 ]] || fail "not one window named Halvane: $id"
  geometry=$(xwininfo -id "$id" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } /Border width:/ { b = $NF }
    END { print x "," y " " w "x" h " border " b }')
  [[ $geometry == "$LEFT,$TOP 420x108 border 0" ]] || fail "the window is at $geometry"
}

# Shadowed captions: white faces with black shadows on the button face.
check_captions() {
  local white black
  white=$(colour_count 24 20 250 30 FFFFFF)
  black=$(colour_count 24 20 250 30 000000)
  ((white > 100 && black > 30)) || fail "no shadowed status caption ($white white, $black black)"
  white=$(colour_count 300 60 90 25 FFFFFF)
  black=$(colour_count 300 60 90 25 000000)
  ((white > 50 && black > 15)) || fail "no shadowed maker caption ($white white, $black black)"
  # The maker caption ends at x = 383 (face) and 385 (shadow).
  (($(colour_count 386 55 24 35 FFFFFF) == 0 && $(colour_count 386 55 24 35 000000) == 0)) ||
    fail "the maker caption reaches past its right edge"
}

run_once() {
  make_aircraft
  start_program
  window_mapped() { [[ -n $(visible_windows Halvane) ]]; }
  wait_for 30 window_mapped || fail "the window did not show"
  check_geometry
  shown() { take_shot && window_painted; }
  wait_for 30 shown || fail "the window was not painted"
  local working=$SHOT first
  first=$(status_area)
  # The caption changes while the window stays.
  status_changed() {
    take_shot
    window_painted ||
      fail "the window went before its caption changed ($(window_pixel 0 54), $(window_pixel 200 90) in shot $shot)"
    [[ $(status_area) != "$first" ]]
  }
  wait_for 30 status_changed || fail "the status caption did not change"
  local done=$SHOT

  # The shots are looked at closely once taken: the window lasts two seconds.
  SHOT=$working
  check_frame
  check_captions
  SHOT=$done
  check_frame
  check_captions
  # "...Done..." is shorter than the start caption: what was left of the
  # longer text must have been painted over.
  (($(colour_count 140 20 130 30 FFFFFF) == 0)) ||
    fail "the start caption was not erased at the first tick"

  wait_program_exit
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  cmp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/expected.cfg" || fail "aircraft.cfg is not the merge"
  [[ ! -e "$AIRCRAFT/core_tmp.cfg" ]] || fail "core_tmp.cfg left behind"
  [[ $(store_value Program) == "\"Program\"=\"$(realpath "$AIRCRAFT/Osterlin")\"" ]] ||
    fail "the store holds $(store_value Program)"
  [[ $(store_value Top) == '"Top"="330"' ]] || fail "the store holds $(store_value Top)"
  [[ $(store_value Left) == '"Left"="302"' ]] || fail "the store holds $(store_value Left)"
  [[ ! -s "$E2E_TMP/stderr" ]] || fail "the program wrote to stderr: $(cat "$E2E_TMP/stderr")"
}

run_once

# A stored position far off the screen changes nothing.
sed -i -e 's/^"Top"="330"/"Top"="-5000"/' -e 's/^"Left"="302"/"Left"="9000"/' "$STORE"
[[ $(store_value Top) == '"Top"="-5000"' ]] || fail "could not prepare the store"
run_once
