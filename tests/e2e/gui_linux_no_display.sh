#!/bin/bash
# Started with no display: the form cannot be made, so the report goes to
# stderr, nothing is merged, no position is written, and the exit status is 0.
source "$(dirname "$0")/gui_linux_lib.sh"

for display in unset ":4242"; do  # no display named; one that does not answer
  make_aircraft
  if [[ $display == unset ]]; then
    unset DISPLAY
  else
    export DISPLAY=$display
  fi
  start_program
  wait_program_exit
  ((EXIT_STATUS == 0)) || fail "DISPLAY $display: exit status $EXIT_STATUS"
  if [[ $(wc -l <"$E2E_TMP/stderr") -ne 1 ]] ||
    ! grep -q '^Osterlin: Cannot open display' "$E2E_TMP/stderr"; then
    fail "DISPLAY $display: stderr holds: $(cat "$E2E_TMP/stderr")"
  fi
  cmp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/original.cfg" || fail "DISPLAY $display: aircraft.cfg changed"
  [[ ! -e "$AIRCRAFT/core_tmp.cfg" ]] || fail "DISPLAY $display: the merge ran"
  [[ -z $(store_value Top) && -z $(store_value Left) ]] ||
    fail "DISPLAY $display: a position was written"
done
