#!/usr/bin/env bash
# cfgmerge's livery checks, --restore and several folders, end to end:
#   merge_liveries.sh CFGMERGE EXAMPLES_DIR
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh).
cfgmerge=${1:?usage: merge_liveries.sh CFGMERGE EXAMPLES_DIR}
examples=${2:?usage: merge_liveries.sh CFGMERGE EXAMPLES_DIR}
source "$(dirname "$0")/merge_lib.sh"

# head_folder HEAD: a fresh folder whose aircraft.cfg is HEAD (\n for line
# ends, written as CR LF), then [General] and a [fltsim.9] that the head's
# stop hides, with the texture folders a and b beside it.
head_folder() {
  rm -rf "$E2E_TMP/head"
  mkdir -p "$E2E_TMP/head/texture.a" "$E2E_TMP/head/texture.b"
  printf "$1[General]\\natc_type=X\\n[fltsim.9]\\ntexture=gone\\n" | sed 's/$/\r/' \
    >"$E2E_TMP/head/aircraft.cfg"
  cp "$examples/core.cfg" "$E2E_TMP/head/"
}

# The table: a head, the exit status of --check and its exact output.
check_case() {
  local name=$1 head=$2 want_status=$3 want_out=$4
  head_folder "$head"
  run_in "$E2E_TMP/head" --check
  expect_status "$want_status" "--check, $name"
  [[ $out == "$want_out" ]] || fail "--check, $name: printed
$out
expected
$want_out"
}

T='title=T\n'
check_case "a clean list" "[fltsim.0]\n${T}texture=a\n[fltsim.1]\n${T}texture=\n" 0 ""
check_case "odd case and blanks" " [ FltSim.0 ] \n  TITLE = T\n\tTexture =  b \n[FLTSIM.1]\n$T" 0 ""
check_case "a section after the stop" "[fltsim.0]\n$T" 0 ""
check_case "a gap" "[fltsim.0]\n$T[fltsim.1]\n$T[fltsim.3]\n$T[fltsim.4]\n$T" 1 \
  "aircraft.cfg:5: [fltsim.3] is never read, nor any livery numbered after it: there is no [fltsim.2]"
check_case "not from 0" "[fltsim.1]\n$T[fltsim.2]\n$T" 1 \
  "aircraft.cfg:1: [fltsim.1] is never read, nor any livery numbered after it: there is no [fltsim.0]"
check_case "a repeated number" "[fltsim.0]\n$T[fltsim.1]\n$T[Fltsim.1]\n$T" 1 \
  "aircraft.cfg:5: [Fltsim.1] has the same number as [fltsim.1] at line 3; the simulator reads only one of them"
check_case "no title" "[fltsim.0]\ntexture=a\n" 1 "aircraft.cfg:1: [fltsim.0] has no title= line"
check_case "a missing texture folder" "[fltsim.0]\n${T}texture=c\n" 1 \
  "aircraft.cfg:3: texture=c: there is no folder texture.c beside aircraft.cfg"

# --verbose lists the liveries; --check changes nothing.
head_folder "[fltsim.0]\n${T}texture=a\n[fltsim.1]\n"
cp "$E2E_TMP/head/aircraft.cfg" "$E2E_TMP/before.cfg"
run_in "$E2E_TMP/head" --check --verbose
expect_status 1 "--check --verbose"
[[ $out == 'aircraft.cfg:1: [fltsim.0] "T" with texture.a
aircraft.cfg:4: [fltsim.1] (no title) with the base textures
aircraft.cfg:4: [fltsim.1] has no title= line' ]] || fail "--check --verbose printed: $out"
cmp -s "$E2E_TMP/head/aircraft.cfg" "$E2E_TMP/before.cfg" || fail "--check changed aircraft.cfg"

# --dry-run prints the findings after its figures; a merge warns on stderr
# and still rebuilds with exit 0.
run_in "$E2E_TMP/head" --dry-run
expect_status 0 "--dry-run with a fault"
[[ $(tail -n 1 <<<"$out") == "aircraft.cfg:4: [fltsim.1] has no title= line" ]] ||
  fail "--dry-run does not end with the finding: $out"
grep -q "^result: " <<<"$out" || fail "--dry-run lost its figures: $out"
run_in "$E2E_TMP/head"
expect_status 0 "a merge with a fault"
[[ $err == "aircraft.cfg:4: warning: [fltsim.1] has no title= line" ]] || fail "merge warnings: $err"
[[ -z $out ]] || fail "a merge printed: $out"

# A folder that cannot be read is a failure with its reason.
run_in "$E2E_TMP" --check "$(native_path "$E2E_TMP/no-such-folder")"
expect_status 1 "--check, missing folder"
grep -q "no-such-folder" <<<"$err" || fail "--check, missing folder: $err"

# --restore: the backup's bytes back in place, the backup gone.
fresh_folder
run_in "$plane" --backup
expect_status 0 "--backup before --restore"
run_in "$plane" --restore
expect_status 0 "--restore"
cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "--restore: not the old bytes"
[[ ! -e $plane/aircraft.cfg.bak && ! -e $plane/aircraft.cfg.tmp ]] || fail "--restore left files"
# No backup: exit 1 naming it, aircraft.cfg as it was.
run_in "$plane" --restore
expect_status 1 "--restore without a backup"
grep -q "aircraft.cfg.bak" <<<"$err" || fail "--restore without a backup: $err"
cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "--restore without a backup changed it"

# Several folders: each in turn; one line for the one that failed, exit 1.
fresh_folder
cp -r "$plane" "$E2E_TMP/second"
rm "$E2E_TMP/second/core.cfg"
cp -r "$plane" "$E2E_TMP/third"
run_in "$E2E_TMP" "$(native_path "$plane")" "$(native_path "$E2E_TMP/second")" \
  "$(native_path "$E2E_TMP/third")"
expect_status 1 "three folders, one failing"
[[ $(wc -l <<<"$err") == 1 ]] && grep -q "second.core.cfg" <<<"$err" ||
  fail "three folders: stderr is not one line about the second: $err"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "three folders: the first was not rebuilt"
cmp -s "$E2E_TMP/third/aircraft.cfg" "$expected" || fail "three folders: the third was not rebuilt"
cmp -s "$E2E_TMP/second/aircraft.cfg" "$examples/aircraft.cfg" || fail "three folders: second changed"
run_in "$E2E_TMP" "$(native_path "$plane")" "$(native_path "$E2E_TMP/third")"
expect_status 0 "two folders that succeed"

# Usage errors: modes that exclude each other.
for args in "--check --restore" "--restore --backup" "--check --dry-run"; do
  # shellcheck disable=SC2086
  run_in "$E2E_TMP" $args
  expect_status 2 "$args"
  grep -q "cannot be used" <<<"$err" || fail "$args: $err"
done

echo "cfgmerge livery checks, --restore and several folders: all passed"
