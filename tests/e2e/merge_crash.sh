#!/usr/bin/env bash
# Crash test: cfgmerge merging a large aircraft.cfg is killed (SIGKILL) at
# random moments, many times; after every kill aircraft.cfg must be byte for
# byte its old text or the new one, never a mix, a cut or an empty file.
#   merge_crash.sh CFGMERGE [ROUNDS]
source "$(dirname "$0")/lib.sh"
cfgmerge=${1:?usage: merge_crash.sh CFGMERGE [ROUNDS]}
rounds=${2:-40}

plane=$E2E_TMP/plane
mkdir -p "$plane"
old=$E2E_TMP/old.cfg
new=$E2E_TMP/new.cfg

# About 24 MiB of livery sections ahead of [General], and a core of 4 MiB.
awk 'BEGIN {
  for (i = 0; i < 320000; i++) printf "[fltsim.%d]\r\ntitle=Livery number %d of the crash test\r\n", i, i
  printf "[General]\r\natc_type=OLD\r\n"
}' >"$old"
awk 'BEGIN {
  printf "[General]\r\n"
  for (i = 0; i < 100000; i++) printf "key_%d=a core value of moderate length\r\n", i
}' >"$plane/core.cfg"

# Whole runs give the new text and the time a run takes (the quickest of
# three, so that the kill moments below fall inside runs).
run_ns=
for attempt in 1 2 3; do
  cp "$old" "$plane/aircraft.cfg"
  start=$(date +%s%N)
  "$cfgmerge" "$plane" || fail "the uninterrupted merge failed"
  took=$(($(date +%s%N) - start))
  [[ -n $run_ns ]] && ((took >= run_ns)) || run_ns=$took
done
cp "$plane/aircraft.cfg" "$new"
cmp -s "$old" "$new" && fail "the merge changed nothing"

killed=0
# At least `rounds` rounds, and more (within a bound) until enough kills
# have landed inside a run, however the machine's load changes run times.
for ((round = 1; round <= rounds || (killed < 10 && round <= 10 * rounds); round++)); do
  cp "$old" "$plane/aircraft.cfg"
  # A random moment within one run's time.
  delay_ns=$((((RANDOM * 32768 + RANDOM) * 32768 + RANDOM) % run_ns))
  "$cfgmerge" "$plane" &
  pid=$!
  sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  { wait "$pid"; } 2>/dev/null || status=$?
  ((status == 137)) && killed=$((killed + 1))
  if ! cmp -s "$plane/aircraft.cfg" "$old" && ! cmp -s "$plane/aircraft.cfg" "$new"; then
    fail "round $round (killed after ${delay_ns} ns): aircraft.cfg is neither the old nor the new text"
  fi
done
((killed >= 10)) || fail "only $killed of $((round - 1)) runs were killed before they ended"
echo "crash test: $((round - 1)) rounds, $killed killed midway; aircraft.cfg always whole"
