#!/usr/bin/env bash
# cfgmerge's livery checks, --restore and several folders, end to end:
#   merge_liveries.sh CFGMERGE EXAMPLES_DIR
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh).
cfgmerge=${1:?usage: merge_liveries.sh CFGMERGE EXAMPLES_DIR}
examples=${2:?usage: merge_liveries.sh CFGMERGE EXAMPLES_DIR}
source "$(dirname "$0")/merge_lib.sh"

# head_folder HEAD [TAIL]: a fresh folder whose aircraft.cfg is HEAD (\n for
# line ends, written as CR LF), then [General] and TAIL, with the texture
# folders a and b beside it.
head_folder() {
  rm -rf "$E2E_TMP/head"
  mkdir -p "$E2E_TMP/head/texture.a" "$E2E_TMP/head/texture.b"
  printf "$1[General]\\natc_type=X\\n${2:-}" | sed 's/$/\r/' >"$E2E_TMP/head/aircraft.cfg"
  cp "$examples/core.cfg" "$E2E_TMP/head/"
}

# The table: a head, the exit status of --check and its exact output.
check_case() {
  local name=$1 head=$2 want_status=$3 want_out=$4 tail=${5:-}
  head_folder "$head" "$tail"
  run_in "$E2E_TMP/head" --check
  expect_status "$want_status" "--check, $name"
  [[ $out == "$want_out" ]] || fail "--check, $name: printed
$out
expected
$want_out"
}

# Titles, one for each livery of a case: a title twice is a fault too.
T='title=T\n' U='title=U\n' V='title=V\n' W='title=W\n'
check_case "a clean list" "[fltsim.0]\n${T}texture=a\n[fltsim.1]\n${U}texture=\n" 0 ""
check_case "odd case and blanks" " [ FltSim.0 ] \n  TITLE = T\n\tTexture =  b \n[FLTSIM.1]\n$U" 0 ""
check_case "a gap" "[fltsim.0]\n$T[fltsim.1]\n$U[fltsim.3]\n$V[fltsim.4]\n$W" 1 \
  "aircraft.cfg:5: [fltsim.3] is never read, nor any livery numbered after it: there is no [fltsim.2]"
check_case "not from 0" "[fltsim.1]\n$T[fltsim.2]\n$U" 1 \
  "aircraft.cfg:1: [fltsim.1] is never read, nor any livery numbered after it: there is no [fltsim.0]"
check_case "a repeated number" "[fltsim.0]\n$T[fltsim.1]\n$U[Fltsim.1]\n$V" 1 \
  "aircraft.cfg:5: [Fltsim.1] has the same number as [fltsim.1] at line 3; the simulator reads only one of them"
check_case "no title" "[fltsim.0]\ntexture=a\n" 1 "aircraft.cfg:1: [fltsim.0] has no title= line"
check_case "a missing texture folder" "[fltsim.0]\n${T}texture=c\n" 1 \
  "aircraft.cfg:3: texture=c: there is no folder texture.c beside aircraft.cfg"
check_case "a livery after [General]" "[fltsim.0]\n$T" 0 "" "[fltsim.1]\n$U"
check_case "a livery after [General] checked too" "[fltsim.0]\n$T" 1 \
  "aircraft.cfg:5: [fltsim.2] is never read, nor any livery numbered after it: there is no [fltsim.1]" \
  "[fltsim.2]\n$U"
# The newer generation's syntax, and what real files hold.
check_case "quoted values and comments" \
  "[FLTSIM.0]\ntitle = \"A\" ; name\ntexture = \"A\" ; folder\n[fltsim.1]\ntitle=B // b\ntexture=B // b\n" 0 ""
check_case "a byte order mark" "\xEF\xBB\xBF[fltsim.0]\n$T[fltsim.1]\n$U" 0 ""
check_case "a title twice" "[fltsim.0]\n${T}[fltsim.1]\ntitle = \"t\"\n" 1 \
  'aircraft.cfg:3: [fltsim.1] "t" has the same title as [fltsim.0] at line 1; the simulator reaches only one of them'
check_case "a number the simulator cannot read" "[fltsim.0]\n$T[fltsim.0000000001]\n$U[fltsim.-1]\n$V" 1 \
  'aircraft.cfg:5: [fltsim.-1] is never read: "-1" is not a livery number (0, 1, 2, ...)'
check_case "a texture that leads elsewhere" "[fltsim.0]\n${T}texture=a/../../b\n" 1 \
  'aircraft.cfg:3: texture=a/../../b: names no folder beside aircraft.cfg (a folder'"'"'s name holds no /, \, .. or NUL byte)'
# Folders in another case, and a value in Windows-1252, as the simulator
# finds them (on Windows, and under Wine on Linux, too).
head_folder "[fltsim.0]\ntitle=T\ntexture=A\n[fltsim.1]\ntitle=U\ntexture=M\xFCller\n[fltsim.2]\ntitle=V\ntexture=M\xC3\xBCller\n"
mkdir "$E2E_TMP/head/texture.Müller"
run_in "$E2E_TMP/head" --check
expect_status 0 "--check, folders in another case and code page: $out"
# On Windows the bytes are read in the system's ANSI code page, whatever the
# program's own: under Wine a Russian system's (its locale made here, as the
# machine need not have it) is Windows-1251.
if [[ $cfgmerge == *.exe ]]; then
  head_folder "[fltsim.0]\ntitle=T\ntexture=\xCF\xEE\xEB\xFF\xF0\n"
  mkdir "$E2E_TMP/head/texture.Поляр" "$E2E_TMP/locale"
  localedef -i ru_RU -f UTF-8 "$E2E_TMP/locale/ru_RU.UTF-8" || fail "localedef could not make ru_RU.UTF-8"
  # (bash itself cannot take the locale, and says so: not a failure)
  { LOCPATH=$E2E_TMP/locale LC_ALL=ru_RU.UTF-8 run_in "$E2E_TMP/head" --check; } 2>/dev/null
  expect_status 0 "--check, a value in Windows-1251 on a Russian system: $out"
  run_in "$E2E_TMP/head" --check
  expect_status 1 "--check, a value in Windows-1251 on a Western system"
fi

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

# The newer generation: every livery after [GENERAL]. The merge names each
# one it drops and still rebuilds; --keep-liveries carries them into the
# kept lines, and the result checks clean.
newer=$examples/newer-generation
rm -rf "$E2E_TMP/newer" && cp -r "$newer" "$E2E_TMP/newer"
run_in "$E2E_TMP/newer" --check
expect_status 0 "--check of the newer generation's example: $out"
run_in "$E2E_TMP/newer" --dry-run
expect_status 0 "--dry-run of the newer generation's example"
dropped=' is dropped by the merge: it stands after [General], which core.cfg replaces (--keep-liveries carries it over)'
[[ $(grep warning <<<"$out") == "aircraft.cfg:11: warning: [FLTSIM.0] \"Halvard HV-30 Tern Factory\"$dropped
aircraft.cfg:20: warning: [FLTSIM.1] \"Halvard HV-30 Tern Nordvik Air\"$dropped" ]] ||
  fail "--dry-run does not name the liveries it drops: $out"
run_in "$E2E_TMP/newer"
expect_status 0 "a merge that drops liveries"
[[ $(wc -l <<<"$err") == 2 && $err == *"aircraft.cfg:20: warning: [FLTSIM.1]"* ]] ||
  fail "a merge that drops liveries warned: $err"
cmp -s "$E2E_TMP/newer/aircraft.cfg" <(head -n 4 "$newer/aircraft.cfg"; cat "$newer/core.cfg") ||
  fail "a merge that drops liveries: not today's bytes"
rm -rf "$E2E_TMP/newer" && cp -r "$newer" "$E2E_TMP/newer"
run_in "$E2E_TMP/newer" --keep-liveries
expect_status 0 "--keep-liveries"
[[ -z $err && -z $out ]] || fail "--keep-liveries printed: $out $err"
cmp -s "$E2E_TMP/newer/aircraft.cfg" \
  <(head -n 4 "$newer/aircraft.cfg"; tail -n +11 "$newer/aircraft.cfg"; printf '\r\n'; cat "$newer/core.cfg") ||
  fail "--keep-liveries: not the liveries carried over"
run_in "$E2E_TMP/newer" --check --verbose
expect_status 0 "--check after --keep-liveries: $out"
[[ $(wc -l <<<"$out") == 2 ]] || fail "--check after --keep-liveries lists: $out"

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
for args in "--check --restore" "--restore --backup" "--check --dry-run" "--restore --keep-liveries"; do
  # shellcheck disable=SC2086
  run_in "$E2E_TMP" $args
  expect_status 2 "$args"
  grep -q "cannot be used" <<<"$err" || fail "$args: $err"
done

echo "cfgmerge livery checks, --restore and several folders: all passed"
