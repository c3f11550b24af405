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
MARGIN=2
AREA=($((LEFT - MARGIN)) $((TOP - MARGIN)) $((420 + 2 * MARGIN)) $((108 + 2 * MARGIN)))
FACE=212,208,200
HIGHLIGHT=255,255,255
SHADOW=128,128,128
DARK_SHADOW=64,64,64
LIGHT=212,208,200

# area_rgb FRAME OUT: the window's place and a margin of 2 px around it in
# the screen picture FRAME, as raw RGB, rows top to bottom: what $SHOT holds.
area_rgb() {
  convert "$1" -crop "${AREA[2]}x${AREA[3]}+${AREA[0]}+${AREA[1]}" +repage -depth 8 "rgb:$2"
}

# changed_box A B: "LEFT TOP RIGHT BOTTOM" (right and bottom outside) of the
# pixels that differ between the areas A and B (raw RGB); empty if none.
changed_box() {
  local size="${AREA[2]}x${AREA[3]}"
  convert -size "$size" -depth 8 "rgb:$1" -size "$size" -depth 8 "rgb:$2" \
    -compose difference -composite -colorspace gray -threshold 0 \
    -bordercolor black -border 1 -format '%@' info: |
    awk -F '[x+]' '$1 > 0 && $2 > 0 { print $3 - 1, $4 - 1, $3 - 1 + $1, $4 - 1 + $2 }'
}

# window_pixel X Y: the colour at (X, Y) of the window in $SHOT.
window_pixel() {
  od -An -tu1 -j $(((AREA[2] * (MARGIN + $2) + MARGIN + $1) * 3)) -N3 "$SHOT" |
    awk '{ print $1 "," $2 "," $3 }'
}

# colour_count X Y W H HEX: how many pixels of that area of the window in $SHOT
# have exactly that colour (RRGGBB).
colour_count() {
  convert -size "${AREA[2]}x${AREA[3]}" -depth 8 "rgb:$SHOT" \
    -crop "$3x$4+$((MARGIN + $1))+$((MARGIN + $2))" +repage txt:- | grep -c " #$5 " || true
}

window_painted() {
  [[ $(window_pixel 200 90) == "$FACE" && $(window_pixel 0 54) == "$SHADOW" ]]
}

# The status caption's tail (x 140 to 270): white only while the long start
# caption shows.
start_caption_shown() { (($(colour_count 140 20 130 30 FFFFFF) > 20)); }
done_caption_shown() {
  (($(colour_count 140 20 130 30 FFFFFF) == 0 && $(colour_count 24 20 100 30 FFFFFF) > 20))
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

# window_gone: the area looks as it did before the program started.
window_gone() {
  screen_shot "$E2E_TMP/now.xwd"
  area_rgb "$E2E_TMP/now.xwd" "$E2E_TMP/now"
  cmp -s "$E2E_TMP/now" "$E2E_TMP/empty"
}

# find_states: from the pictures of the run, in order, WORKING (the window as
# it stood until the first tick) and DONE (the window after it). Pictures
# with the window mapped but not yet painted are passed over; the first
# painted one must show the start caption, and the start caption must not
# come back once it has gone.
find_states() {
  local frame
  WORKING="" DONE=""
  for frame in "$E2E_TMP"/frames/*.xwd; do
    SHOT=${frame%.xwd}.rgb
    area_rgb "$frame" "$SHOT"
    if [[ -z $WORKING ]]; then
      window_painted || continue
      start_caption_shown || fail "the window did not show the start caption first"
      WORKING=$SHOT
    elif [[ -z $DONE ]] && window_painted && start_caption_shown; then
      WORKING=$SHOT  # the start caption still, perhaps after a redraw
    elif [[ -z $DONE ]]; then
      DONE=$SHOT
    elif window_painted && start_caption_shown; then
      fail "the start caption came back in $frame"
    fi
  done
  [[ -n $WORKING ]] || fail "the window was not painted; $(program_state)"
  [[ -n $DONE ]] || fail "the window did not change after the start caption; $(program_state)"
}

run_once() {
  echo "run $1" >&2
  make_aircraft
  rm -rf "$E2E_TMP/frames"
  screen_shot "$E2E_TMP/empty.xwd"
  area_rgb "$E2E_TMP/empty.xwd" "$E2E_TMP/empty"
  start_program

  # The screen's pictures, recorded without a gap while the program runs:
  # the window (perhaps mapped a moment before it is painted), then its
  # caption at the first tick, then the window gone.
  record_frames "$E2E_TMP/frames"
  find_states
  local working=$WORKING done=$DONE
  SHOT=$working
  # Exactly 420x108 at (LEFT, TOP): all of it changed, none of the margin.
  local covers
  covers=$(changed_box "$E2E_TMP/empty" "$SHOT")
  [[ $covers == "$MARGIN $MARGIN $((MARGIN + 420)) $((MARGIN + 108))" ]] ||
    fail "the window covers $covers of the area around ($LEFT, $TOP), not all of 420x108"

  SHOT=$working
  start_caption_shown || fail "the window did not show the start caption first"
  check_frame
  check_captions
  SHOT=$done
  window_painted || fail "the window went before its caption changed; $(program_state)"
  # "...Done..." is shorter than the start caption: what was left of the
  # longer text must have been painted over.
  done_caption_shown || fail "the status caption did not turn to the shorter one"
  check_frame
  check_captions

  wait_program_exit
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  wait_for 30 window_gone || fail "the window stayed after the program ended"
  cmp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/expected.cfg" || fail "aircraft.cfg is not the merge"
  [[ ! -e "$AIRCRAFT/core_tmp.cfg" ]] || fail "core_tmp.cfg left behind"
  [[ $(store_value Program) == "\"Program\"=\"$(realpath "$AIRCRAFT/Osterlin")\"" ]] ||
    fail "the store holds $(store_value Program)"
  [[ $(store_value Top) == '"Top"="330"' ]] || fail "the store holds $(store_value Top)"
  [[ $(store_value Left) == '"Left"="302"' ]] || fail "the store holds $(store_value Left)"
  [[ ! -s "$E2E_TMP/stderr" ]] || fail "the program wrote to stderr: $(cat "$E2E_TMP/stderr")"
}

run_once "with no stored position"

# A stored position far off the screen changes nothing.
sed -i -e 's/^"Top"="330"/"Top"="-5000"/' -e 's/^"Left"="302"/"Left"="9000"/' "$STORE"
[[ $(store_value Top) == '"Top"="-5000"' ]] || fail "could not prepare the store"
run_once "with a stored position far off the screen"
