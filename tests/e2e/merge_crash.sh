#!/usr/bin/env bash
# Crash test: cfgmerge merging a large aircraft.cfg is killed (SIGKILL) at
# random moments, many times; after every kill aircraft.cfg must be byte for
# byte its old text or the new one, never a mix, a cut or an empty file. Then
# the same with --backup, whose backup must never be newer than aircraft.cfg,
# and with --add and --remove of one livery on a large aircraft.cfg of few
# but long livery sections.
#   merge_crash.sh CFGMERGE [ROUNDS]
source "$(dirname "$0")/lib.sh"
cfgmerge=${1:?usage: merge_crash.sh CFGMERGE [ROUNDS]}
rounds=${2:-40}

plane=$E2E_TMP/plane
mkdir -p "$plane"
old=$E2E_TMP/old.cfg

# About 24 MiB of livery sections ahead of [General], and a core of 4 MiB.
awk 'BEGIN {
  for (i = 0; i < 320000; i++) printf "[fltsim.%d]\r\ntitle=Livery number %d of the crash test\r\n", i, i
  printf "[General]\r\natc_type=OLD\r\n"
}' >"$old"
awk 'BEGIN {
  printf "[General]\r\n"
  for (i = 0; i < 100000; i++) printf "key_%d=a core value of moderate length\r\n", i
}' >"$plane/core.cfg"

earlier=$E2E_TMP/earlier.cfg
printf '[General]\r\natc_type=EARLIEST\r\n' >"$earlier"

# reset: the old aircraft.cfg, and an earlier backup beside it.
reset() {
  cp "$old" "$plane/aircraft.cfg"
  cp "$earlier" "$plane/aircraft.cfg.bak"
  rm -f "$plane/aircraft.cfg.bak.old"
}

# check_merge WHAT: aircraft.cfg is byte for byte its old text or the new one.
check_merge() {
  cmp -s "$plane/aircraft.cfg" "$old" || cmp -s "$plane/aircraft.cfg" "$new" ||
    fail "$1: aircraft.cfg is neither the old nor the new text"
}

# check_backup WHAT: moreover the backup is never newer than aircraft.cfg:
# the earlier one, none (the earlier one then set aside), or the old text,
# which it must be once aircraft.cfg holds the new one.
check_backup() {
  check_merge "$1"
  local backup=none
  if cmp -s "$plane/aircraft.cfg.bak" "$earlier"; then
    backup=earlier
  elif cmp -s "$plane/aircraft.cfg.bak" "$old"; then
    backup=old
  elif [[ -e $plane/aircraft.cfg.bak ]]; then
    fail "$1: aircraft.cfg.bak is neither the earlier backup nor the old text"
  fi
  if cmp -s "$plane/aircraft.cfg" "$new"; then
    [[ $backup == old ]] || fail "$1: aircraft.cfg holds the new text, its backup is $backup"
  elif [[ $backup == none ]]; then
    cmp -s "$plane/aircraft.cfg.bak.old" "$earlier" || fail "$1: the earlier backup is lost"
  fi
}

# crash_rounds CHECK WANT [ARG...]: kills `cfgmerge ARG... FOLDER` at random
# moments within a run's time, at least `rounds` times, and more (within a
# bound) until enough kills have landed inside a run, however the machine's
# load changes run times; CHECK looks at the files after each kill. The new
# text is what a whole run writes, which must be the file WANT when one is
# named.
crash_rounds() {
  local check=$1 want=$2 run_ns= took start delay_ns pid status round killed=0 attempt
  shift 2
  local args=("$@") option=${*:-merge}
  # Whole runs give the new text and the time a run takes (the quickest of
  # three, so that the kill moments below fall inside runs).
  for attempt in 1 2 3; do
    reset
    start=$(date +%s%N)
    "$cfgmerge" "${args[@]}" "$plane" || fail "the uninterrupted run ($option) failed"
    took=$(($(date +%s%N) - start))
    [[ -n $run_ns ]] && ((took >= run_ns)) || run_ns=$took
  done
  cp "$plane/aircraft.cfg" "$new"
  cmp -s "$old" "$new" && fail "$option changed nothing"
  [[ -z $want ]] || cmp -s "$new" "$want" || fail "$option: the uninterrupted run wrote other bytes"
  for ((round = 1; round <= rounds || (killed < 10 && round <= 10 * rounds); round++)); do
    reset
    # A random moment within one run's time.
    delay_ns=$((((RANDOM * 32768 + RANDOM) * 32768 + RANDOM) % run_ns))
    "$cfgmerge" "${args[@]}" "$plane" &
    pid=$!
    sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
    kill -KILL "$pid" 2>/dev/null || true
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    ((status == 137)) && killed=$((killed + 1))
    "$check" "$option, round $round (killed after ${delay_ns} ns)"
  done
  ((killed >= 10)) || fail "$option: only $killed of $((round - 1)) runs were killed before they ended"
  # What the last kill left (a temp, a lock) does not stand in the way of
  # the next run.
  reset
  "$cfgmerge" "${args[@]}" "$plane" 2>/dev/null || fail "$option: the run after the kills failed"
  cmp -s "$plane/aircraft.cfg" "$new" || fail "$option: the run after the kills wrote other bytes"
  echo "crash test ($option): $((round - 1)) rounds, $killed killed midway; nothing torn"
}

new=$E2E_TMP/new.cfg
crash_rounds check_merge ""
rounds=$(((rounds + 1) / 2))
crash_rounds check_backup "" --backup

# --add and --remove read no more than 1024 liveries: about 24 MiB of them
# in 1000 long sections ahead of [General].
awk 'BEGIN {
  for (i = 0; i < 1000; i++) {
    printf "[fltsim.%d]\r\ntitle=Livery number %d of the crash test\r\n", i, i
    for (k = 0; k < 620; k++) printf "key_%d=a livery value of moderate length\r\n", k
  }
  printf "[General]\r\natc_type=OLD\r\n"
}' >"$old"
# The livery added goes after the last one, as [fltsim.1000].
printf '[fltsim.0]\ntitle=Added by the crash test\nkey=its value\n' >"$E2E_TMP/livery.cfg"
added=$E2E_TMP/added.cfg
awk '/^\[General\]/ { printf "[fltsim.1000]\r\ntitle=Added by the crash test\r\nkey=its value\r\n" } { print }' \
  "$old" >"$added"
crash_rounds check_merge "$added" --add "$E2E_TMP/livery.cfg"
# The livery removed stands midway: the 499 above it move down.
removed=$E2E_TMP/removed.cfg
awk '/^\[fltsim\./ { number = substr($0, 9) + 0 }
  /^\[General\]/ { number = -1 }
  number == 500 { next }
  number > 500 && /^\[fltsim\./ { sub(/^\[fltsim\.[0-9]+\]/, "[fltsim." number - 1 "]") }
  { print }' "$old" >"$removed"
crash_rounds check_merge "$removed" --remove "Livery number 500 of the crash test"
