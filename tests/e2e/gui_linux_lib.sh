# shellcheck shell=bash
# Shared set-up for the Linux end-to-end tests of the program: an aircraft
# folder holding a copy of the program, and a private settings folder.
# Source it with the program's path as $1.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

program_source=${1:?usage: $0 PATH-TO-OSTERLIN}
[[ -x "$program_source" ]] || fail "no program at $program_source"

# A folder name with a space, as simulators' folders have.
AIRCRAFT="$E2E_TMP/SimObjects/Tarnwick Halvane"
export XDG_CONFIG_HOME="$E2E_TMP/config"
STORE="$XDG_CONFIG_HOME/osterlin/user.reg"

# make_aircraft: the program beside an aircraft.cfg with a head of its own
# before "[General]" and a core.cfg with LF and CR LF line ends and no line
# end after its last line (so the result has none either).
# $E2E_TMP/expected.cfg is what the merge makes of them,
# $E2E_TMP/original.cfg the aircraft.cfg as it was.
make_aircraft() {
  rm -rf "$AIRCRAFT"
  mkdir -p "$AIRCRAFT"
  cp "$program_source" "$AIRCRAFT/Osterlin"
  printf '[fltsim.0]\r\ntitle=Halvane Red\r\ntexture=red\r\n\r\n[General]\r\natc_type=OLD\r\n' \
    >"$AIRCRAFT/aircraft.cfg"
  cp "$AIRCRAFT/aircraft.cfg" "$E2E_TMP/original.cfg"
  printf '[General]\natc_type=TARNWICK\r\natc_model=H20\n\n[views]\neyepoint=1.5, 0, 0.9' \
    >"$AIRCRAFT/core.cfg"
  printf '[fltsim.0]\r\ntitle=Halvane Red\r\ntexture=red\r\n\r\n[General]\r\natc_type=TARNWICK\r\natc_model=H20\r\n\r\n[views]\r\neyepoint=1.5, 0, 0.9' \
    >"$E2E_TMP/expected.cfg"
}

# start_program: runs the copy from its folder in the background, with an
# argument it must ignore; PROGRAM is its process, its stderr in
# $E2E_TMP/stderr.
start_program() {
  (cd "$AIRCRAFT" && exec ./Osterlin --ignored-argument) 2>"$E2E_TMP/stderr" &
  PROGRAM=$!
  E2E_PIDS+=("$PROGRAM")
}

program_ended() { ! process_alive "$PROGRAM"; }

# program_state: for failure messages, whether the program still runs, the
# windows shown, where a running program is (its stack) and what it wrote to
# stderr.
program_state() {
  if program_ended; then echo -n "the program has ended"; else echo -n "the program runs"; fi
  echo -n "; windows shown: $(window_names $(visible_windows))"
  program_ended || echo -n "; its stack: $(stack_of "$PROGRAM")"
  [[ -s "$E2E_TMP/stderr" ]] && echo -n "; stderr: $(head -c 2000 "$E2E_TMP/stderr")"
  echo
}

# stack_of PID: the functions each thread of PID is in, innermost first.
stack_of() {
  timeout 60 gdb -nx -batch -p "$1" -ex 'thread apply all bt 20' 2>/dev/null |
    awk '/^#/ { printf "%s | ", $0 }' || true
}

# wait_program_exit: waits (generously) for the program to end and sets
# EXIT_STATUS (not in a subshell: only this shell can wait for it).
# shellcheck disable=SC2034 # EXIT_STATUS is read by the scripts that source this one
wait_program_exit() {
  wait_for 30 program_ended || fail "the program did not end"
  EXIT_STATUS=0
  wait "$PROGRAM" || EXIT_STATUS=$?
}

# store_value NAME: the line of NAME in the program's section of the store
# (without its CR), or nothing.
store_value() {
  [[ -f "$STORE" ]] || return 0
  awk -v name="\"$1\"" '
    { sub(/\r$/, "") }
    /^\[/ { inside = ($0 == "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]"); next }
    inside && index($0, name "=") == 1 { print }
  ' "$STORE"
}
