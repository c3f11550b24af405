#!/usr/bin/env bash
# cfgmerge stopped right after a chosen file operation (CFGMERGE_STOP, see
# cfgmerge_stop.cpp), with no timing involved:
# - a signal delivered just after each folder's aircraft.cfg was replaced, in
#   a merge, a --restore, an --add and a --remove over several folders: the
#   run ends as the signal asks (130, 143), also after the last folder; the
#   folders before are done, the later ones untouched, nothing left behind;
# - a --backup killed after each of its file operations in turn: the backup
#   is never newer than aircraft.cfg, both are whole, and a --restore then
#   puts back a text aircraft.cfg held before the merge, never the merge;
# - an --add and a --remove killed after each of their file operations in
#   turn: aircraft.cfg is the old text or the new one, and the next run makes
#   the change.
#   merge_interrupted.sh CFGMERGE_STOP EXAMPLES_DIR
cfgmerge=${1:?usage: merge_interrupted.sh CFGMERGE_STOP EXAMPLES_DIR}
examples=${2:?usage: merge_interrupted.sh CFGMERGE_STOP EXAMPLES_DIR}
source "$(dirname "$0")/merge_lib.sh"

old=$examples/aircraft.cfg
folders=(one two three four)

# fresh_folders: the folders with the example's aircraft.cfg and core.cfg.
fresh_folders() {
  rm -rf "$E2E_TMP/planes"
  local name
  for name in "${folders[@]}"; do
    mkdir -p "$E2E_TMP/planes/$name"
    cp "$old" "$examples/core.cfg" "$E2E_TMP/planes/$name/"
  done
}

# expect_folders WHAT DONE TEXT-DONE TEXT-LATER: the first DONE folders hold
# TEXT-DONE, the others TEXT-LATER; no temp or lock in any.
expect_folders() {
  local i dir
  for i in "${!folders[@]}"; do
    dir=$E2E_TMP/planes/${folders[i]}
    if ((i < $2)); then
      cmp -s "$dir/aircraft.cfg" "$3" || fail "$1: ${folders[i]} was not done"
    else
      cmp -s "$dir/aircraft.cfg" "$4" || fail "$1: ${folders[i]} was changed"
    fi
    [[ -z $(find "$dir" -name '*.tmp' -o -name '*.lock' -o -name core_tmp.cfg) ]] ||
      fail "$1: left in ${folders[i]}: $(ls "$dir")"
  done
}

# run_stopped PLAN ARGS...: runs cfgmerge on the folders, stopped as PLAN
# says; sets status.
run_stopped() {
  local plan=$1
  shift
  status=0
  # (the shell's own word on a killed child, too, goes to /dev/null)
  { (cd "$E2E_TMP/planes" && CFGMERGE_STOP=$plan exec "$cfgmerge" "$@" "${folders[@]}") \
    >/dev/null 2>"$E2E_TMP/err"; } 2>/dev/null || status=$?
}

# What --add of a livery file gives the example: the livery after its last
# one, set apart by a blank line as the example sets its liveries apart; and
# what --remove of its second livery gives: that livery and the blank line
# before it gone, the third one numbered 1.
livery=$E2E_TMP/livery.cfg
printf '[fltsim.5]\ntitle=Interrupted Livery\natc_id=N1\n' >"$livery"
added=$E2E_TMP/added.cfg
awk '/^\[General\]/ && !done { printf "[fltsim.3]\r\ntitle=Interrupted Livery\r\natc_id=N1\r\n\r\n"; done = 1 } { print }' \
  "$old" >"$added"
removed=$E2E_TMP/removed.cfg
second="Halvard HV-24 Skylark Nordvik Air"
awk '/^\[fltsim\.1\]/ { skip = 1; held = "" }
  /^\[fltsim\.2\]/ { skip = 0; sub(/^\[fltsim\.2\]/, "[fltsim.1]") }
  /^\r?$/ { held = held $0 "\n"; next }
  skip { held = ""; next }
  { printf "%s", held; held = ""; print }
  END { printf "%s", held }' "$old" >"$removed"
[[ $(grep -c '^\[fltsim' "$removed") == 2 && $(($(wc -l <"$old") - $(wc -l <"$removed"))) == 15 ]] ||
  fail "the example does not have the three liveries this test takes out of it"

# --- A signal after each folder's replace, in each mode -----------------------
for ((done = 1; done <= ${#folders[@]}; done++)); do
  for signal in INT TERM; do
    number=$(kill -l "$signal")
    fresh_folders
    run_stopped "$number $done Replace"
    ((status == 128 + number)) ||
      fail "merge, SIG$signal after folder $done: exit status $status ($(cat "$E2E_TMP/err"))"
    expect_folders "merge, SIG$signal after folder $done" "$done" "$expected" "$old"

    fresh_folders
    run_stopped "" --backup
    ((status == 0)) || fail "--backup before a restore: exit status $status"
    run_stopped "$number $done Replace" --restore
    ((status == 128 + number)) ||
      fail "--restore, SIG$signal after folder $done: exit status $status ($(cat "$E2E_TMP/err"))"
    expect_folders "--restore, SIG$signal after folder $done" "$done" "$old" "$expected"
    for i in "${!folders[@]}"; do
      backup=$E2E_TMP/planes/${folders[i]}/aircraft.cfg.bak
      if ((i < done)) && [[ -e $backup ]]; then
        fail "--restore, SIG$signal after folder $done: ${folders[i]} kept its backup"
      elif ((i >= done)) && [[ ! -e $backup ]]; then
        fail "--restore, SIG$signal after folder $done: ${folders[i]} lost its backup"
      fi
    done

    fresh_folders
    run_stopped "$number $done Replace" --add "$livery"
    ((status == 128 + number)) ||
      fail "--add, SIG$signal after folder $done: exit status $status ($(cat "$E2E_TMP/err"))"
    expect_folders "--add, SIG$signal after folder $done" "$done" "$added" "$old"

    fresh_folders
    run_stopped "$number $done Replace" --remove "$second"
    ((status == 128 + number)) ||
      fail "--remove, SIG$signal after folder $done: exit status $status ($(cat "$E2E_TMP/err"))"
    expect_folders "--remove, SIG$signal after folder $done" "$done" "$removed" "$old"
  done
done

# --- A --backup killed after each file operation in turn ---------------------
# The earlier backup and the old aircraft.cfg differ from each other and from
# the merge, so each file's text tells which it is.
folders=(plane)
earlier=$E2E_TMP/earlier.cfg
printf '[fltsim.0]\r\ntitle=Before every livery\r\n[General]\r\natc_type=EARLIEST\r\n' >"$earlier"
plane=$E2E_TMP/planes/plane
killed=0
for ((step = 1; ; step++)); do
  fresh_folders
  cp "$earlier" "$plane/aircraft.cfg.bak"
  run_stopped "9 $step" --backup
  what="killed after file operation $step"
  aircraft=old
  cmp -s "$plane/aircraft.cfg" "$expected" && aircraft=new
  [[ $aircraft == new ]] || cmp -s "$plane/aircraft.cfg" "$old" || fail "$what: aircraft.cfg is neither old nor new"
  backup=none
  if [[ -e $plane/aircraft.cfg.bak ]]; then
    if cmp -s "$plane/aircraft.cfg.bak" "$earlier"; then
      backup=earlier
    elif cmp -s "$plane/aircraft.cfg.bak" "$old"; then
      backup=old
    else
      fail "$what: aircraft.cfg.bak is neither the earlier backup nor the old aircraft.cfg"
    fi
  fi
  case $aircraft/$backup in
    old/earlier | old/old | new/old) ;;
    old/none) cmp -s "$plane/aircraft.cfg.bak.old" "$earlier" || fail "$what: the earlier backup is lost" ;;
    *) fail "$what: aircraft.cfg is $aircraft, its backup $backup" ;;
  esac
  ((status == 0)) && break
  ((status == 137)) || fail "$what: exit status $status ($(cat "$E2E_TMP/err"))"
  killed=$((killed + 1))
  # An uninstall now puts back a text from before the merge.
  run_stopped "" --restore
  ((status == 0)) || fail "$what: --restore afterwards: exit status $status ($(cat "$E2E_TMP/err"))"
  cmp -s "$plane/aircraft.cfg" "$earlier" || cmp -s "$plane/aircraft.cfg" "$old" ||
    fail "$what: --restore afterwards put back neither the earlier backup nor the old text"
  # (core_tmp.cfg, the killed merge's temp, is the next merge's to clear)
  [[ -z $(find "$plane" -name '*.bak*' -o -name '*.tmp') ]] ||
    fail "$what: --restore afterwards left $(ls "$plane")"
done
((killed > 10)) || fail "only $killed steps were killed"
[[ $aircraft/$backup == new/old ]] || fail "the whole run left aircraft.cfg $aircraft, its backup $backup"
backup_steps=$killed

# --- An --add and a --remove killed after each file operation in turn --------
# killed_at_each_step NEW ARGS...: cfgmerge ARGS killed after its first file
# operation, its second, ... until a run ends by itself; after each kill
# aircraft.cfg is the old text or NEW, and where it is the old one the next
# run gives NEW, leaving nothing behind. Sets killed.
killed_at_each_step() {
  local new=$1 what
  shift
  killed=0
  for ((step = 1; ; step++)); do
    fresh_folders
    run_stopped "9 $step" "$@"
    what="$1 killed after file operation $step"
    cmp -s "$plane/aircraft.cfg" "$new" || cmp -s "$plane/aircraft.cfg" "$old" ||
      fail "$what: aircraft.cfg is neither old nor new"
    ((status == 0)) && break
    ((status == 137)) || fail "$what: exit status $status ($(cat "$E2E_TMP/err"))"
    killed=$((killed + 1))
    # Unless the killed run made the change, the next one makes it, past
    # what the killed one left.
    cmp -s "$plane/aircraft.cfg" "$new" && continue
    run_stopped "" "$@"
    ((status == 0)) || fail "$what: the next run: exit status $status ($(cat "$E2E_TMP/err"))"
    cmp -s "$plane/aircraft.cfg" "$new" || fail "$what: the next run did not make the change"
    [[ -z $(find "$plane" -name '*.tmp' -o -name '*.lock') ]] || fail "$what: the next run left $(ls "$plane")"
  done
  cmp -s "$plane/aircraft.cfg" "$new" || fail "$1: the whole run did not make the change"
  ((killed > 3)) || fail "$1: only $killed steps were killed"
}
killed_at_each_step "$added" --add "$livery"
add_steps=$killed
killed_at_each_step "$removed" --remove "$second"
echo "cfgmerge interrupted: signals after every folder; killed at each step of --backup ($backup_steps)," \
  "--add ($add_steps) and --remove ($killed)"
