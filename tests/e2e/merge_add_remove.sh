#!/usr/bin/env bash
# cfgmerge --add LIVERY and --remove TITLE end to end: the exact bytes each
# gives aircraft.cfg in every layout, an add and its remove giving the file
# back, a file that holds the livery already left unwritten, --dry-run and
# --verbose, refusals, usage errors, several folders, a linked and a
# read-only aircraft.cfg, texture folders that are missing, and names and
# titles beyond ASCII.
#   merge_add_remove.sh CFGMERGE EXAMPLES_DIR
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh).
cfgmerge=${1:?usage: merge_add_remove.sh CFGMERGE EXAMPLES_DIR}
examples=${2:?usage: merge_add_remove.sh CFGMERGE EXAMPLES_DIR}
source "$(dirname "$0")/merge_lib.sh"
windows=false sep=/
[[ $cfgmerge == *.exe ]] && windows=true sep="\\"

# bytes TEXT: prints TEXT, its escapes (\r, \n, \xHH) made bytes.
bytes() {
  # shellcheck disable=SC2059  # the text is the format: its escapes are meant
  printf "$1"
}
# put FILE TEXT: FILE holds TEXT's bytes.
put() { bytes "$2" >"$1"; }

# file_id FILE: which file FILE is and when it was last written: a file that
# is replaced or written shows another.
file_id() { stat -c '%i %y' "$1"; }

# keep_before: $plane/aircraft.cfg as it is now: its bytes in $before, and
# its file_id.
before=$E2E_TMP/before.cfg
keep_before() {
  cp "$plane/aircraft.cfg" "$before"
  before_id=$(file_id "$plane/aircraft.cfg")
}

# make_plane TEXT: a fresh aircraft folder $plane whose aircraft.cfg is
# TEXT (@FILE: FILE's bytes), with a texture.a folder beside it (keep_before).
make_plane() {
  plane=$E2E_TMP/plane
  rm -rf "$plane"
  mkdir -p "$plane/texture.a"
  if [[ $1 == @* ]]; then
    cp "${1#@}" "$plane/aircraft.cfg"
  else
    put "$plane/aircraft.cfg" "$1"
  fi
  keep_before
}

# no_leftovers WHAT [DIR]: neither the temp nor the lock is left in DIR.
no_leftovers() {
  local dir=${2:-$plane}
  [[ -z $(find "$dir" -maxdepth 1 -name '*.tmp' -o -maxdepth 1 -name '*.lock') ]] ||
    fail "$1: left behind: $(ls "$dir")"
}

# unchanged WHAT: aircraft.cfg is the file it was (keep_before), unwritten,
# and nothing is left.
unchanged() {
  cmp -s "$plane/aircraft.cfg" "$before" || fail "$1: aircraft.cfg changed"
  [[ $(file_id "$plane/aircraft.cfg") == "$before_id" ]] || fail "$1: aircraft.cfg was written"
  no_leftovers "$1"
}

# expect_bytes WHAT FILE TEXT: FILE holds exactly TEXT's bytes.
expect_bytes() {
  put "$E2E_TMP/want" "$3"
  cmp -s "$2" "$E2E_TMP/want" || fail "$1: $(basename "$2") holds
$(od -c "$2" | head -n 40)
expected
$(od -c "$E2E_TMP/want" | head -n 40)"
}

# expect_out WHAT TEXT: stdout was TEXT (CR LF read as LF), stderr nothing.
expect_out() {
  [[ $out == "$2" ]] || fail "$1: printed
$out
expected
$2"
  [[ -z $err ]] || fail "$1: stderr: $err"
}

# --- The table: every layout, an add, the same add again, and the remove ----
# add_case NAME AIRCRAFT LIVERY TITLE ADDED [REMOVED]: aircraft.cfg holding
# AIRCRAFT, `--add LIVERY-FILE` (the file holding LIVERY) gives ADDED
# exactly, quietly; adding it again leaves the file unwritten; then
# `--remove TITLE` gives REMOVED, by default AIRCRAFT's bytes again.
livery=$E2E_TMP/livery.cfg
add_case() {
  local name=$1 aircraft=$2 title=$4 added=$5 removed=${6:-$2} id
  make_plane "$aircraft"
  put "$livery" "$3"
  run_in "$plane" --add ../livery.cfg
  expect_status 0 "--add, $name"
  expect_out "--add, $name" ""
  expect_bytes "--add, $name" "$plane/aircraft.cfg" "$added"
  no_leftovers "--add, $name"
  id=$(file_id "$plane/aircraft.cfg")
  run_in "$plane" --add ../livery.cfg
  expect_status 0 "--add again, $name"
  expect_out "--add again, $name" ""
  [[ $(file_id "$plane/aircraft.cfg") == "$id" ]] || fail "--add again, $name: aircraft.cfg was written"
  expect_bytes "--add again, $name" "$plane/aircraft.cfg" "$added"
  no_leftovers "--add again, $name"
  run_in "$plane" --remove "$title"
  expect_status 0 "--remove, $name"
  expect_out "--remove, $name" ""
  expect_bytes "--remove, $name" "$plane/aircraft.cfg" "$removed"
  no_leftovers "--remove, $name"
}

# The older layout: liveries ahead of [General], CR LF, blank lines between.
older='[fltsim.0]\r\ntitle=Alpha\r\ntexture=a\r\n\r\n[fltsim.1]\r\ntitle=Bravo\r\n\r\n[General]\r\natc_type=X\r\n'
older_head='[fltsim.0]\r\ntitle=Alpha\r\ntexture=a\r\n\r\n[fltsim.1]\r\ntitle=Bravo\r\n'
general='[General]\r\natc_type=X\r\n'
polar='[fltsim.9]\ntitle=Polar\ntexture=a\n'  # a livery file with LF ends
polar_at() { printf '[fltsim.%s]\\r\\ntitle=Polar\\r\\ntexture=a\\r\\n' "$1"; }
# The newer layout: [VERSION], [GENERAL], then the liveries; LF, and no line
# end after the last line.
newer='[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = "X"\n\n[FLTSIM.0]\ntitle = "Factory" ; its name\ntexture = "a"\n\n[FLTSIM.1]\ntitle = "Nordvik"'

add_case "older layout: after the last livery, ahead of [General]" \
  "$older" "$polar" polar "$older_head\\r\\n$(polar_at 2)\\r\\n$general"
add_case "older layout without blank lines" \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n[fltsim.1]\\r\\ntitle=Bravo\\r\\n$general" "$polar" Polar \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n[fltsim.1]\\r\\ntitle=Bravo\\r\\n$(polar_at 2)$general"
add_case "a livery after [General]; a livery file with CR LF, a byte order mark, its own spelling" \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n${general}[fltsim.1]\\r\\ntitle=Bravo\\r\\n" \
  '\xEF\xBB\xBF[FltSim.12]\r\ntitle=Polar\r\ntexture=a\r\n' POLAR \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n${general}[fltsim.1]\\r\\ntitle=Bravo\\r\\n[FltSim.2]\\r\\ntitle=Polar\\r\\ntexture=a\\r\\n"
add_case "newer layout: LF, no line end at the end, which stays so" \
  "$newer" '[FLTSIM.4]\r\ntitle = "Polar" ; the new one\r\ntexture = "a"\r\n' '  polar  ' \
  "$newer"'\n\n[FLTSIM.2]\ntitle = "Polar" ; the new one\ntexture = "a"'
add_case "newer layout: the livery of the title replaced in place, under its number" \
  "$newer" '[fltsim.7]\ntitle=NORDVIK\ntexture=a\nui_variation=Nordvik Air\n' nordvik \
  '[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = "X"\n\n[FLTSIM.0]\ntitle = "Factory" ; its name\ntexture = "a"\n\n[fltsim.1]\ntitle=NORDVIK\ntexture=a\nui_variation=Nordvik Air' \
  '[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = "X"\n\n[FLTSIM.0]\ntitle = "Factory" ; its name\ntexture = "a"'
add_case "several sections: one replaced, two added in their order" \
  "$older" '[fltsim.5]\ntitle=bravo\ntexture=a\n\n[fltsim.6]\ntitle=Polar\n[fltsim.7]\ntitle=Second\n\n\n' Polar \
  '[fltsim.0]\r\ntitle=Alpha\r\ntexture=a\r\n\r\n[fltsim.1]\r\ntitle=bravo\r\ntexture=a\r\n\r\n[fltsim.2]\r\ntitle=Polar\r\n\r\n[fltsim.3]\r\ntitle=Second\r\n\r\n[General]\r\natc_type=X\r\n' \
  '[fltsim.0]\r\ntitle=Alpha\r\ntexture=a\r\n\r\n[fltsim.1]\r\ntitle=bravo\r\ntexture=a\r\n\r\n[fltsim.2]\r\ntitle=Second\r\n\r\n[General]\r\natc_type=X\r\n'
add_case "a number twice: the next one free" \
  '[fltsim.0]\r\ntitle=Alpha\r\n[fltsim.1]\r\ntitle=Bravo\r\n[fltsim.1]\r\ntitle=Charlie\r\n' "$polar" Polar \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n[fltsim.1]\\r\\ntitle=Bravo\\r\\n[fltsim.1]\\r\\ntitle=Charlie\\r\\n$(polar_at 2)"
add_case "no liveries: ahead of [General], set apart as the file sets it" \
  "[VERSION]\\r\\nmajor=1\\r\\n\\r\\n$general" "$polar" Polar \
  "[VERSION]\\r\\nmajor=1\\r\\n\\r\\n$(polar_at 0)\\r\\n$general"
# The merge reads a byte order mark as text, and so does not stop at a
# [General] right after it: the livery goes where the merge keeps it.
add_case "no liveries, [General] the first line after a byte order mark: after the last line" \
  "\\xEF\\xBB\\xBF$general" "$polar" Polar "\\xEF\\xBB\\xBF$general$(polar_at 0)"
add_case "no liveries, no [General]: after the last line that is not blank" \
  '[VERSION]\r\nmajor=1\r\n\r\n[Other]\r\nkey=1\r\n\r\n\r\n' "$polar" Polar \
  "[VERSION]\\r\\nmajor=1\\r\\n\\r\\n[Other]\\r\\nkey=1\\r\\n\\r\\n$(polar_at 0)\\r\\n\\r\\n"
add_case "no liveries, no [General], LF and no line end at the end" \
  '[VERSION]\nmajor=1' "$polar" Polar '[VERSION]\nmajor=1\n[fltsim.0]\ntitle=Polar\ntexture=a'
add_case "an empty aircraft.cfg" "" "$polar" Polar "$(polar_at 0)"
add_case "what follows a Ctrl-Z is not read, and stays" \
  '[fltsim.0]\r\ntitle=Alpha\r\n\r\n[fltsim.1]\r\ntitle=Bravo\r\n\x1A[fltsim.2]\r\ntitle=Polar\r\n' "$polar" Polar \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n\\r\\n[fltsim.1]\\r\\ntitle=Bravo\\r\\n\\r\\n$(polar_at 2)\\x1A[fltsim.2]\\r\\ntitle=Polar\\r\\n"
# A gap: the added livery takes the first number the simulator misses, and
# its remove then moves the one above the gap down too, which the simulator
# then reads.
add_case "a gap in the numbers: filled" \
  '[fltsim.0]\r\ntitle=Alpha\r\n[fltsim.1]\r\ntitle=Bravo\r\n[fltsim.3]\r\ntitle=Delta\r\n' "$polar" Polar \
  "[fltsim.0]\\r\\ntitle=Alpha\\r\\n[fltsim.1]\\r\\ntitle=Bravo\\r\\n[fltsim.3]\\r\\ntitle=Delta\\r\\n$(polar_at 2)" \
  '[fltsim.0]\r\ntitle=Alpha\r\n[fltsim.1]\r\ntitle=Bravo\r\n[fltsim.2]\r\ntitle=Delta\r\n'

# --- Removing the liveries a file has -----------------------------------------
# remove_case NAME AIRCRAFT TITLE REMOVED
remove_case() {
  make_plane "$2"
  run_in "$plane" --remove "$3"
  expect_status 0 "--remove, $1"
  expect_out "--remove, $1" ""
  expect_bytes "--remove, $1" "$plane/aircraft.cfg" "$4"
  no_leftovers "--remove, $1"
}
three='[fltsim.0]\r\ntitle=Alpha\r\n\r\n[fltsim.1]\r\ntitle=Bravo\r\n\r\n[fltsim.2]\r\ntitle=Charlie\r\n\r\n[General]\r\n'
remove_case "the middle one: the blank line before it goes, those above move down" "$three" bravo \
  '[fltsim.0]\r\ntitle=Alpha\r\n\r\n[fltsim.1]\r\ntitle=Charlie\r\n\r\n[General]\r\n'
remove_case "the first line: the blank line after it goes" "$three" Alpha \
  '[fltsim.0]\r\ntitle=Bravo\r\n\r\n[fltsim.1]\r\ntitle=Charlie\r\n\r\n[General]\r\n'
remove_case "a number another livery has too: none renumbered" \
  '[fltsim.0]\r\ntitle=Alpha\r\n[fltsim.1]\r\ntitle=Bravo\r\n[fltsim.1]\r\ntitle=Charlie\r\n[fltsim.2]\r\ntitle=Delta\r\n' \
  Bravo '[fltsim.0]\r\ntitle=Alpha\r\n[fltsim.1]\r\ntitle=Charlie\r\n[fltsim.2]\r\ntitle=Delta\r\n'
remove_case "newer layout: a quoted title, the text after it" "$newer" ' factory ' \
  '[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = "X"\n\n[FLTSIM.0]\ntitle = "Nordvik"'
remove_case "a name spelled oddly: its number alone rewritten" \
  '[fltsim.0]\r\ntitle=Alpha\r\n [ FltSim.1 ] ; its comment\r\n  TITLE = Bravo\r\n[FLTSIM.2]\r\ntitle=Charlie' Alpha \
  ' [ FltSim.0 ] ; its comment\r\n  TITLE = Bravo\r\n[FLTSIM.1]\r\ntitle=Charlie'
remove_case "the last livery ahead of a Ctrl-Z" \
  '[fltsim.0]\r\ntitle=Alpha\r\n\r\n[fltsim.1]\r\ntitle=Bravo\r\n\x1A\r\n' Bravo '[fltsim.0]\r\ntitle=Alpha\r\n\x1A\r\n'

# --- The example folders ------------------------------------------------------
# Two packages on the example aircraft: added A then B, removed A then B, and
# B then A; each time the example's bytes come back. Their texture folders
# are there, so nothing is said.
fresh_folder
mkdir "$plane/texture.polar" "$plane/texture.night"
put "$E2E_TMP/a.cfg" '[fltsim.0]\ntitle=Halvard HV-24 Skylark Polar Survey\ntexture=polar\natc_id=LN-PSV\n'
put "$E2E_TMP/b.cfg" '[fltsim.0]\r\ntitle=Halvard HV-24 Skylark Night Mail\r\ntexture=night\r\n'
a_text='[fltsim.3]\r\ntitle=Halvard HV-24 Skylark Polar Survey\r\ntexture=polar\r\natc_id=LN-PSV\r\n'
b_text='[fltsim.4]\r\ntitle=Halvard HV-24 Skylark Night Mail\r\ntexture=night\r\n'
general_line=$(grep -n '^\[General\]' "$examples/aircraft.cfg" | cut -d: -f1)
# The example sets its liveries apart with a blank line, and so they go in.
with_packages() {  # TEXT: the example with TEXT after its last livery, set apart
  head -n $((general_line - 2)) "$examples/aircraft.cfg"
  bytes "\\r\\n$1"
  tail -n +$((general_line - 1)) "$examples/aircraft.cfg"
}
with_packages "$a_text" >"$E2E_TMP/with-a.cfg"
with_packages "$a_text\\r\\n$b_text" >"$E2E_TMP/with-a-b.cfg"
with_packages "${b_text/fltsim.4/fltsim.3}" >"$E2E_TMP/with-b.cfg"
for order in "A B" "B A"; do
  fresh_folder
  mkdir "$plane/texture.polar" "$plane/texture.night"
  run_in "$plane" --add ../a.cfg
  expect_status 0 "examples, --add A"
  cmp -s "$plane/aircraft.cfg" "$E2E_TMP/with-a.cfg" || fail "examples, --add A: not the bytes expected"
  run_in "$plane" --add=../b.cfg
  expect_status 0 "examples, --add B"
  expect_out "examples, --add B" ""
  cmp -s "$plane/aircraft.cfg" "$E2E_TMP/with-a-b.cfg" || fail "examples, --add B after A: not the bytes expected"
  first="Halvard HV-24 Skylark Polar Survey" second="Halvard HV-24 Skylark Night Mail"
  [[ $order == "B A" ]] && first=$second second="Halvard HV-24 Skylark Polar Survey"
  run_in "$plane" --remove "$first"
  expect_status 0 "examples, --remove $first"
  expect_out "examples, --remove $first" ""
  if [[ $order == "A B" ]]; then
    cmp -s "$plane/aircraft.cfg" "$E2E_TMP/with-b.cfg" || fail "examples, --remove A: not the example with B"
  else
    cmp -s "$plane/aircraft.cfg" "$E2E_TMP/with-a.cfg" || fail "examples, --remove B: not the example with A"
  fi
  run_in "$plane" "--remove=$second"
  expect_status 0 "examples, --remove $second"
  cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "examples, added A, B, removed $order: not the example's bytes"
  no_leftovers "examples, removed $order"
done
# Both packages at once: the runs take turns, and both liveries are in, in
# either order, whole.
with_packages "${b_text/fltsim.4/fltsim.3}\\r\\n${a_text/fltsim.3/fltsim.4}" >"$E2E_TMP/with-b-a.cfg"
for pair in 1 2 3; do
  fresh_folder
  mkdir "$plane/texture.polar" "$plane/texture.night"
  (cd "$plane" && run --add ../a.cfg) >"$E2E_TMP/a.out" 2>&1 &
  first=$!
  (cd "$plane" && run --add ../b.cfg) >"$E2E_TMP/b.out" 2>&1 &
  second=$!
  a=0 b=0
  wait "$first" || a=$?
  wait "$second" || b=$?
  ((a == 0 && b == 0)) || fail "pair $pair: exit statuses $a and $b ($(cat "$E2E_TMP/a.out" "$E2E_TMP/b.out"))"
  cmp -s "$plane/aircraft.cfg" "$E2E_TMP/with-a-b.cfg" || cmp -s "$plane/aircraft.cfg" "$E2E_TMP/with-b-a.cfg" ||
    fail "pair $pair: aircraft.cfg holds neither both packages in turn"
  no_leftovers "pair $pair"
done

# A livery of the example removed: the blank line before it goes, the one
# above moves down; as --dry-run foretells, line for line.
fresh_folder
nordvik=$(grep -n '^\[fltsim.1\]' "$examples/aircraft.cfg" | cut -d: -f1)
coastwatch=$(grep -n '^\[fltsim.2\]' "$examples/aircraft.cfg" | cut -d: -f1)
awk -v from=$((nordvik - 1)) -v to=$((coastwatch - 2)) \
  'NR < from || NR > to { sub(/^\[fltsim\.2\]/, "[fltsim.1]"); print }' "$examples/aircraft.cfg" \
  >"$E2E_TMP/without-nordvik.cfg"
keep_before
run_in "$plane" --remove "Halvard HV-24 Skylark Nordvik Air" --dry-run
expect_status 0 "examples, --remove --dry-run"
expect_out "examples, --remove --dry-run" "aircraft.cfg:$nordvik: would remove [fltsim.1] \"Halvard HV-24 Skylark Nordvik Air\"
aircraft.cfg:$coastwatch: would renumber [fltsim.2] \"Halvard HV-24 Skylark Coastwatch\" as [fltsim.1]
result: aircraft.cfg would be replaced; nothing was changed"
unchanged "examples, --remove --dry-run"
run_in "$plane" --verbose --remove "halvard hv-24 skylark nordvik air"
expect_status 0 "examples, --remove --verbose"
expect_out "examples, --remove --verbose" "aircraft.cfg:$nordvik: removed [fltsim.1] \"Halvard HV-24 Skylark Nordvik Air\"
aircraft.cfg:$coastwatch: renumbered [fltsim.2] \"Halvard HV-24 Skylark Coastwatch\" as [fltsim.1]"
cmp -s "$plane/aircraft.cfg" "$E2E_TMP/without-nordvik.cfg" || fail "examples, --remove: not the bytes expected"
no_leftovers "examples, --remove --verbose"

# The newer generation's example: a livery added after its last one, and one
# replaced whose texture= names its folder in another case.
newer_dir=$examples/newer-generation
rm -rf "$E2E_TMP/newer" && cp -r "$newer_dir" "$E2E_TMP/newer"
plane=$E2E_TMP/newer
keep_before
put "$E2E_TMP/c.cfg" '[FLTSIM.0]\ntitle = "Halvard HV-30 Tern Polar" ; new\ntexture = "factory"\n\n[FLTSIM.1]\ntitle = "halvard hv-30 tern nordvik air"\ntexture = "nordvik"\n'
last=$(wc -l <"$newer_dir/aircraft.cfg")
nordvik=$(grep -n '^\[FLTSIM.1\]' "$newer_dir/aircraft.cfg" | cut -d: -f1)
run_in "$plane" --add ../c.cfg --dry-run
expect_status 0 "newer example, --add --dry-run"
expect_out "newer example, --add --dry-run" "aircraft.cfg:$((nordvik + 4)): would add [FLTSIM.2] \"Halvard HV-30 Tern Polar\" from ../c.cfg:1
aircraft.cfg:$nordvik: would replace [FLTSIM.1] \"halvard hv-30 tern nordvik air\" with ../c.cfg:5
result: aircraft.cfg would be replaced; nothing was changed"
unchanged "newer example, --add --dry-run"
run_in "$plane" --add ../c.cfg
expect_status 0 "newer example, --add"
expect_out "newer example, --add" ""
{
  head -n $((nordvik - 1)) "$newer_dir/aircraft.cfg"
  bytes '[FLTSIM.1]\r\ntitle = "halvard hv-30 tern nordvik air"\r\ntexture = "nordvik"\r\n'
  bytes '\r\n[FLTSIM.2]\r\ntitle = "Halvard HV-30 Tern Polar" ; new\r\ntexture = "factory"\r\n'
} >"$E2E_TMP/newer-added.cfg"
cmp -s "$plane/aircraft.cfg" "$E2E_TMP/newer-added.cfg" || fail "newer example, --add: not the bytes expected"
((last > nordvik)) || fail "the newer example has no line after [FLTSIM.1]"
no_leftovers "newer example, --add"
run_in "$plane" --add ../c.cfg --verbose
expect_status 0 "newer example, --add again"
expect_out "newer example, --add again" "aircraft.cfg:$((nordvik + 4)): [FLTSIM.2] \"Halvard HV-30 Tern Polar\" is there already as ../c.cfg:1 has it
aircraft.cfg:$nordvik: [FLTSIM.1] \"halvard hv-30 tern nordvik air\" is there already as ../c.cfg:5 has it"
run_in "$plane" --add ../c.cfg --dry-run
expect_status 0 "newer example, --add --dry-run again"
[[ $(tail -n 1 <<<"$out") == "result: aircraft.cfg would not be written: it holds them so; nothing was changed" ]] ||
  fail "newer example, --add --dry-run again: $out"
cmp -s "$plane/aircraft.cfg" "$E2E_TMP/newer-added.cfg" || fail "newer example, --add again changed it"

# --- Texture folders ----------------------------------------------------------
# A folder that is missing is named, once the livery is in (exit 0); in a
# dry run after the result, as a finding. A folder in another case is one.
make_plane "$older"
mkdir "$plane/texture.POLAR"
put "$livery" '[fltsim.0]\ntitle=Polar\ntexture=polar\n[fltsim.1]\ntitle=Gone\nsim=x\ntexture=gone\n'
run_in "$plane" --add ../livery.cfg --dry-run
expect_status 0 "a missing texture folder, --dry-run"
[[ $out == 'aircraft.cfg:8: would add [fltsim.2] "Polar" from ../livery.cfg:1
aircraft.cfg:12: would add [fltsim.3] "Gone" from ../livery.cfg:4
result: aircraft.cfg would be replaced; nothing was changed
aircraft.cfg:15: texture=gone: there is no folder texture.gone beside aircraft.cfg' ]] ||
  fail "a missing texture folder, --dry-run printed: $out"
unchanged "a missing texture folder, --dry-run"
run_in "$plane" --add ../livery.cfg
expect_status 0 "a missing texture folder"
[[ -z $out && $err == "aircraft.cfg:15: warning: texture=gone: there is no folder texture.gone beside aircraft.cfg" ]] ||
  fail "a missing texture folder: stdout '$out', stderr '$err'"
expect_bytes "a missing texture folder" "$plane/aircraft.cfg" \
  "$older_head\\r\\n[fltsim.2]\\r\\ntitle=Polar\\r\\ntexture=polar\\r\\n\\r\\n[fltsim.3]\\r\\ntitle=Gone\\r\\nsim=x\\r\\ntexture=gone\\r\\n\\r\\n$general"
# Named by folder, the warning names the folder's aircraft.cfg.
run_in "$E2E_TMP" --add livery.cfg "$(native_path "$plane")"
expect_status 0 "a missing texture folder, again, by folder"
[[ $err == "$(native_path "$plane/aircraft.cfg"):15: warning: texture=gone: there is no folder texture.gone beside aircraft.cfg" ]] ||
  fail "a missing texture folder, by folder: $err"

# --- Refusals: exit 1, one line, nothing changed ------------------------------
# refused NAME AIRCRAFT LIVERY MESSAGE ARGS...: with aircraft.cfg holding
# AIRCRAFT and the livery file LIVERY, cfgmerge ARGS ends with status 1 and
# the one line MESSAGE (a glob: \[ for a bracket) on stderr, leaving the folder as it was; so
# does its dry run, saying it would fail.
refused() {
  local name=$1 message=$4
  make_plane "$2"
  put "$livery" "$3"
  shift 4
  run_in "$plane" "$@"
  expect_status 1 "$name"
  # shellcheck disable=SC2053  # the message is a glob
  [[ $err == $message ]] || fail "$name: stderr '$err' is not '$message'"
  [[ -z $out ]] || fail "$name: printed $out"
  unchanged "$name"
  run_in "$plane" "$@" --dry-run
  expect_status 1 "$name, --dry-run"
  # shellcheck disable=SC2053
  [[ $err == "cfgmerge: would fail: "${message#cfgmerge: } ]] || fail "$name, --dry-run: stderr '$err'"
  unchanged "$name, --dry-run"
}
refused "a livery file without a livery section" "$older" '; only a comment\n\n' \
  'cfgmerge: ../livery.cfg: holds no livery section (\[fltsim.N\])' --add ../livery.cfg
refused "an empty livery file" "$older" '' \
  'cfgmerge: ../livery.cfg: holds no livery section (\[fltsim.N\])' --add ../livery.cfg
refused "a livery file with another section" "$older" '[fltsim.0]\ntitle=Polar\n[General]\natc_type=Y\n' \
  'cfgmerge: ../livery.cfg:3: \[General\] is no livery section: a livery file holds \[fltsim.N\] sections only' \
  --add ../livery.cfg
refused "a livery section without a title" "$older" '[fltsim.0]\ntitle=Polar\n[fltsim.1]\ntexture=a\n' \
  'cfgmerge: ../livery.cfg:3: \[fltsim.1\] has no title, by which the livery is known' --add ../livery.cfg
refused "a livery section with an empty title" "$older" '[fltsim.0]\ntitle = ""\n' \
  'cfgmerge: ../livery.cfg:1: \[fltsim.0\] has no title, by which the livery is known' --add ../livery.cfg
refused "two livery sections of one title" "$older" '[fltsim.0]\ntitle=Polar\n\n[fltsim.1]\ntitle=POLAR\n' \
  'cfgmerge: ../livery.cfg:4: \[fltsim.1\] "POLAR" has the title of a section before it' --add ../livery.cfg
refused "no livery file" "$older" '' \
  'cfgmerge: ../no-such.cfg: could not be opened (*)' --add ../no-such.cfg
refused "aircraft.cfg with two liveries of the title, --add" \
  '[fltsim.0]\r\ntitle=Polar\r\n[fltsim.1]\r\ntitle=Bravo\r\n[fltsim.2]\r\ntitle = "polar"\r\n' "$polar" \
  'cfgmerge: aircraft.cfg: holds 2 liveries titled "Polar" (lines 1, 5), and which one is meant cannot be told' \
  --add ../livery.cfg
refused "aircraft.cfg with two liveries of the title, --remove" \
  '[fltsim.0]\r\ntitle=Polar\r\n[fltsim.1]\r\ntitle=Bravo\r\n[fltsim.2]\r\ntitle = "polar"\r\n' "" \
  'cfgmerge: aircraft.cfg: holds 2 liveries titled "POLAR" (lines 1, 5), and which one is meant cannot be told' \
  --remove POLAR
refused "no livery of the title" "$older" "" 'cfgmerge: aircraft.cfg: holds no livery titled "Charlie"' \
  --remove Charlie
refused "a title that is only the start of one" "$older" "" 'cfgmerge: aircraft.cfg: holds no livery titled "Brav"' \
  --remove ' Brav '
# The bounds: a livery file of 1 MiB is taken, one byte more is not; so are
# 1024 livery sections, in the livery file or in aircraft.cfg, and not 1025.
big_livery() {  # BYTES: a livery file of that size, of one section
  local head='[fltsim.0]\ntitle=Big\ntexture=a\n'
  {
    bytes "$head"
    head -c $(($1 - $(bytes "$head" | wc -c) - 1)) /dev/zero | tr '\0' 'x'
    printf '\n'
  } >"$livery"
  [[ $(wc -c <"$livery") == "$1" ]] || fail "the big livery file has $(wc -c <"$livery") bytes"
}
make_plane "$older"
big_livery $((1024 * 1024))
run_in "$plane" --add ../livery.cfg
expect_status 0 "a livery file of 1 MiB"
[[ $(wc -c <"$plane/aircraft.cfg") == $(($(wc -c <"$before") + 1024 * 1024 + 2 + 4)) ]] ||
  fail "a livery file of 1 MiB: aircraft.cfg has $(wc -c <"$plane/aircraft.cfg") bytes"
run_in "$plane" --remove Big
expect_status 0 "a livery file of 1 MiB, removed"
cmp -s "$plane/aircraft.cfg" "$before" || fail "a livery file of 1 MiB, removed: not the old bytes"
big_livery $((1024 * 1024 + 1))
cp "$livery" "$E2E_TMP/too-big.cfg"
refused "a livery file of 1 MiB and a byte" "$older" '' \
  'cfgmerge: ../too-big.cfg: is larger than a livery file can be (1024 KiB)' --add ../too-big.cfg
sections() {  # FROM COUNT: livery sections numbered from FROM, titled by number
  awk -v from="$1" -v count="$2" \
    'BEGIN { for (i = from; i < from + count; i++) printf "[fltsim.%d]\r\ntitle=Livery %d\r\n", i, i }'
}
# around FILE: FILE's liveries between the lines of a file that has none yet.
around() {
  bytes '[VERSION]\r\nmajor=1\r\n'
  cat "$1"
  bytes '[General]\r\n'
}
sections 0 1024 >"$livery"
around /dev/null >"$E2E_TMP/none.cfg"
around "$livery" >"$E2E_TMP/1024.cfg"
sections 0 1023 >"$E2E_TMP/1023-sections.cfg"
around "$E2E_TMP/1023-sections.cfg" >"$E2E_TMP/1023.cfg"
make_plane "@$E2E_TMP/none.cfg"
run_in "$plane" --add ../livery.cfg
expect_status 0 "a livery file of 1024 sections"
cmp -s "$plane/aircraft.cfg" "$E2E_TMP/1024.cfg" || fail "a livery file of 1024 sections: not them in turn"
run_in "$plane" --remove "livery 1023"
expect_status 0 "aircraft.cfg with 1024 liveries, --remove"
cmp -s "$plane/aircraft.cfg" "$E2E_TMP/1023.cfg" || fail "aircraft.cfg with 1024 liveries, --remove: not the bytes expected"
sections 0 1025 >"$E2E_TMP/1025-sections.cfg"
cp "$E2E_TMP/1025-sections.cfg" "$E2E_TMP/1025.cfg"
refused "a livery file of 1025 sections" "$older" '' \
  'cfgmerge: ../1025.cfg: holds more livery sections than --add takes (1024)' --add ../1025.cfg
around "$E2E_TMP/1025-sections.cfg" >"$E2E_TMP/1025.cfg"
refused "aircraft.cfg with 1025 liveries, --add" "@$E2E_TMP/1025.cfg" "$polar" \
  'cfgmerge: aircraft.cfg: holds more livery sections than --add and --remove read (1024)' --add ../livery.cfg
refused "aircraft.cfg with 1025 liveries, --remove" "@$E2E_TMP/1025.cfg" "" \
  'cfgmerge: aircraft.cfg: holds more livery sections than --add and --remove read (1024)' --remove "Livery 3"
# aircraft.cfg missing: not made.
rm -rf "$E2E_TMP/empty" && mkdir "$E2E_TMP/empty"
put "$livery" "$polar"
for args in "--add ../livery.cfg" "--remove Polar"; do
  # shellcheck disable=SC2086
  run_in "$E2E_TMP/empty" $args
  expect_status 1 "$args, no aircraft.cfg"
  [[ $err == "cfgmerge: aircraft.cfg: could not be opened ("*")" ]] || fail "$args, no aircraft.cfg: $err"
  [[ -z $(ls -A "$E2E_TMP/empty") ]] || fail "$args, no aircraft.cfg: left $(ls -A "$E2E_TMP/empty")"
done

# A read-only aircraft.cfg is refused, in each mode. (The program reads the
# file's own bits, which hold for root too.)
make_plane "$older"
put "$livery" "$polar"
chmod a-w "$plane/aircraft.cfg"
for args in "--add ../livery.cfg" "--remove Bravo" "--add ../livery.cfg --dry-run" "--remove Bravo --dry-run"; do
  # shellcheck disable=SC2086
  run_in "$plane" $args
  expect_status 1 "$args, a read-only aircraft.cfg"
  want="cfgmerge: aircraft.cfg: is read-only"
  [[ $args == *--dry-run ]] && want="cfgmerge: would fail: aircraft.cfg: is read-only"
  [[ $err == "$want" && -z $out ]] || fail "$args, a read-only aircraft.cfg: stdout '$out', stderr '$err'"
  unchanged "$args, a read-only aircraft.cfg"
done
chmod u+w "$plane/aircraft.cfg"

# --- Usage errors: exit 2, nothing changed --------------------------------------
# usage_error MESSAGE ARGS...: cfgmerge ARGS (in $plane) ends with status 2,
# and stderr's first line is MESSAGE.
make_plane "$older"
usage_error() {
  local message=$1
  shift
  run_in "$plane" "$@"
  expect_status 2 "$*"
  [[ $(head -n 1 <<<"$err") == "cfgmerge: $message" ]] || fail "$*: $err"
  unchanged "$*"
}
usage_error "--add needs a livery file" --add
usage_error "--add needs a livery file" --add=
usage_error "--add needs a livery file" --add ""
usage_error "--remove needs a title" --remove
usage_error "--remove needs a title" --remove=
usage_error "--remove needs a title" --dry-run --remove ""
usage_error "--add and --remove cannot be used together" --add ../livery.cfg --remove Bravo
usage_error "--remove and --add cannot be used together" --remove=Bravo --add=../livery.cfg
usage_error "--add cannot be used with --backup" --add ../livery.cfg --backup
usage_error "--remove cannot be used with --backup" --backup --remove Bravo
usage_error "--add cannot be used with --keep-liveries" --keep-liveries --add ../livery.cfg
usage_error "--remove cannot be used with --keep-liveries" --remove Bravo --keep-liveries
usage_error "--add and --check cannot be used together" --add ../livery.cfg --check
usage_error "--restore and --remove cannot be used together" --restore --remove Bravo
usage_error "--add can be given once" --add ../livery.cfg --add ../other.cfg

# --- Several folders ----------------------------------------------------------
# Each in turn; the one that fails gets its line, the others are done.
folders=()
for name in one two three; do
  rm -rf "${E2E_TMP:?}/$name"
  mkdir -p "$E2E_TMP/$name/texture.a"
  put "$E2E_TMP/$name/aircraft.cfg" "$older"
  folders+=("$(native_path "$E2E_TMP/$name")")
done
put "$E2E_TMP/two/aircraft.cfg" "[fltsim.0]\\r\\ntitle=Alpha\\r\\n$general"
put "$livery" "$polar"
run_in "$E2E_TMP" --remove Bravo "${folders[@]}"
expect_status 1 "--remove over three folders, the second without the livery"
[[ $err == "cfgmerge: $(native_path "$E2E_TMP/two/aircraft.cfg"): holds no livery titled \"Bravo\"" ]] ||
  fail "--remove over three folders: stderr '$err'"
for name in one three; do
  expect_bytes "--remove over three folders, $name" "$E2E_TMP/$name/aircraft.cfg" \
    "[fltsim.0]\\r\\ntitle=Alpha\\r\\ntexture=a\\r\\n\\r\\n$general"
  no_leftovers "--remove over three folders" "$E2E_TMP/$name"
done
expect_bytes "--remove over three folders, two" "$E2E_TMP/two/aircraft.cfg" "[fltsim.0]\\r\\ntitle=Alpha\\r\\n$general"
no_leftovers "--remove over three folders" "$E2E_TMP/two"
# The second read-only: refused there alone.
put "$E2E_TMP/one/aircraft.cfg" "$older"
put "$E2E_TMP/three/aircraft.cfg" "$older"
chmod a-w "$E2E_TMP/two/aircraft.cfg"
run_in "$E2E_TMP" --add livery.cfg "${folders[@]}"
expect_status 1 "--add over three folders, the second read-only"
[[ $err == "cfgmerge: $(native_path "$E2E_TMP/two/aircraft.cfg"): is read-only" ]] ||
  fail "--add over three folders: stderr '$err'"
for name in one three; do
  expect_bytes "--add over three folders, $name" "$E2E_TMP/$name/aircraft.cfg" \
    "$older_head\\r\\n$(polar_at 2)\\r\\n$general"
done
expect_bytes "--add over three folders, two" "$E2E_TMP/two/aircraft.cfg" "[fltsim.0]\\r\\ntitle=Alpha\\r\\n$general"
chmod u+w "$E2E_TMP/two/aircraft.cfg"
# One folder named twice: one remove (the second would find no livery), and
# one line saying so; exit 0.
put "$E2E_TMP/one/aircraft.cfg" "$three"
run_in "$E2E_TMP" --remove Alpha "${folders[0]}" "${folders[0]}"
expect_status 0 "--remove, one folder named twice"
[[ $err == "cfgmerge: ${folders[0]}${sep}aircraft.cfg: the same file as ${folders[0]}${sep}aircraft.cfg, handled once" ]] ||
  fail "--remove, one folder named twice: stderr '$err'"
expect_bytes "--remove, one folder named twice" "$E2E_TMP/one/aircraft.cfg" \
  '[fltsim.0]\r\ntitle=Bravo\r\n\r\n[fltsim.1]\r\ntitle=Charlie\r\n\r\n[General]\r\n'

# --- A linked aircraft.cfg (Linux): the link stays, the file it names changes -
if ! $windows; then
  make_plane "$older"
  mkdir "$E2E_TMP/store"
  mv "$plane/aircraft.cfg" "$E2E_TMP/store/shared.cfg"
  ln -s ../store/shared.cfg "$plane/aircraft.cfg"
  put "$livery" "$polar"
  run_in "$plane" --add ../livery.cfg
  expect_status 0 "--add through a link"
  [[ -L $plane/aircraft.cfg && $(readlink "$plane/aircraft.cfg") == ../store/shared.cfg ]] ||
    fail "--add through a link: aircraft.cfg is no longer the link"
  expect_bytes "--add through a link" "$E2E_TMP/store/shared.cfg" "$older_head\\r\\n$(polar_at 2)\\r\\n$general"
  no_leftovers "--add through a link"
  no_leftovers "--add through a link" "$E2E_TMP/store"
  # A second folder whose aircraft.cfg links to the same file: one remove.
  rm -rf "$E2E_TMP/plane2" && mkdir "$E2E_TMP/plane2"
  ln -s ../store/shared.cfg "$E2E_TMP/plane2/aircraft.cfg"
  run_in "$E2E_TMP" --remove Polar plane plane2
  expect_status 0 "--remove through two links to one file"
  [[ $err == "cfgmerge: plane2/aircraft.cfg: the same file as plane/aircraft.cfg, handled once" ]] ||
    fail "--remove through two links to one file: stderr '$err'"
  [[ -L $plane/aircraft.cfg && -L $E2E_TMP/plane2/aircraft.cfg ]] ||
    fail "--remove through a link: aircraft.cfg is no longer the link"
  cmp -s "$E2E_TMP/store/shared.cfg" "$before" || fail "--remove through a link: not the old bytes"
  no_leftovers "--remove through a link" "$E2E_TMP/store"
fi

# --- Names and titles beyond ASCII (UTF-8, the programs' code page) ----------
odd="$E2E_TMP/Flugzeug Müller Ωmega"
rm -rf "$odd" && mkdir -p "$odd/texture.Überflug"
put "$odd/aircraft.cfg" "$older"
cp "$odd/aircraft.cfg" "$before"
title="Halvard Überflug Ωmega Søren"
put "$E2E_TMP/überflug.cfg" "[fltsim.0]\\ntitle=$title\\ntexture=Überflug\\n"
run_in "$E2E_TMP" --add überflug.cfg --dry-run "$(native_path "$odd")"
expect_status 0 "--add --dry-run, names beyond ASCII"
expect_out "--add --dry-run, names beyond ASCII" "$(native_path "$odd/aircraft.cfg"):8: would add [fltsim.2] \"$title\" from überflug.cfg:1
result: $(native_path "$odd/aircraft.cfg") would be replaced; nothing was changed"
run_in "$E2E_TMP" --add überflug.cfg "$(native_path "$odd")"
expect_status 0 "--add, names beyond ASCII"
expect_out "--add, names beyond ASCII" ""
expect_bytes "--add, names beyond ASCII" "$odd/aircraft.cfg" \
  "$older_head\\r\\n[fltsim.2]\\r\\ntitle=$title\\r\\ntexture=Überflug\\r\\n\\r\\n$general"
run_in "$E2E_TMP" --remove "$title" --verbose "$(native_path "$odd")"
expect_status 0 "--remove, names beyond ASCII"
expect_out "--remove, names beyond ASCII" "$(native_path "$odd/aircraft.cfg"):8: removed [fltsim.2] \"$title\""
cmp -s "$odd/aircraft.cfg" "$before" || fail "--remove, names beyond ASCII: not the old bytes"
[[ -z $(find "$odd" -name '*.tmp' -o -name '*.lock') ]] || fail "names beyond ASCII: left $(ls "$odd")"

echo "cfgmerge --add and --remove end to end: all passed"
