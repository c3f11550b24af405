# Shared helpers for the end-to-end tests (bash). Source it; every wait polls
# for what it needs with a generous bound, never a fixed sleep.

set -euo pipefail

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/osterlin-e2e.XXXXXX")
E2E_PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    process_alive "$pid" || continue  # its number may be another's by now
    kill "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true  # a stopped process takes the signal once continued
  done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# fails the test when it has slept SECONDS in all between tries. The bound
# counts the pauses, not the clock: a virtual machine its host holds still
# for a while finds the clock moved on when it runs again, and a bound read
# off the clock would be spent before the program waited for ran at all.
wait_for() {
  local pauses_left=$(($1 * 20))
  shift
  until "$@"; do
    ((pauses_left-- > 0)) || return 1
    sleep 0.05
  done
}

# start_xvfb [WxHxD]: starts a private X server and exports DISPLAY. The
# server keeps its screen in the file $FRAMEBUFFER (XWD), the one way these
# tests look at what is shown: a copy of it takes a moment, far quicker than
# asking the server for a screenshot, so that a state of a window that lasts
# a second cannot slip between two looks. The server draws no pointer, which
# the file would hold too. It never resets: by default it starts afresh (its
# screen file too) whenever its last client leaves, as each look for a window
# does, and a program that connects meanwhile finds no display.
start_xvfb() {
  local screen=${1:-1024x768x24}
  local fifo="$E2E_TMP/displayfd"
  ahead_of_other_work
  mkdir -p "$E2E_TMP/fb"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -fbdir "$E2E_TMP/fb" -nocursor -noreset -nolisten tcp \
    3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local display
  read -r -t 60 display <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  FRAMEBUFFER=$E2E_TMP/fb/Xvfb_screen0
  wait_for 60 xdpyinfo >/dev/null 2>&1 || fail "Xvfb at $DISPLAY does not answer"
}

# ahead_of_other_work: this test, and all it starts from now on (the X
# server, the program, the frame recorder), runs ahead of the machine's
# other work: on a machine busy with other builds the program still paints
# its window in time, and the recorder still sees a state the window shows
# for a second. Without the right to (not root) they run as they are.
ahead_of_other_work() {
  renice -n -10 -p $$ >/dev/null 2>&1 || true
}

# screen_shot FILE: the screen as it is now (XWD).
screen_shot() {
  cp "$FRAMEBUFFER" "$1"
}

# record_frames DIR: until the program ends (program_ended, of the sourcing
# script), saves every new picture of the screen as DIR/NNNN.xwd, in order.
# A picture counts once the screen still holds it at the next look: a copy
# taken while the server was drawing, half old and half new, is gone by then
# and is never saved. Like wait_for, it gives up after pauses that add up to
# 120 s, whatever the clock says.
record_frames() {
  local dir=$1 n=0 fresh="" pauses_left=6000
  mkdir -p "$dir"
  : >"$dir/look"
  while ! program_ended && ((pauses_left-- > 0)); do
    if ! cmp -s "$FRAMEBUFFER" "$dir/look"; then
      screen_shot "$dir/look"
      fresh=yes
    elif [[ -n $fresh ]]; then
      cp "$dir/look" "$dir/$(printf %04d $n).xwd"
      n=$((n + 1)) fresh=""
    fi
    sleep 0.02
  done
  rm -f "$dir/look"
}

# visible_windows [NAME-REGEX]: the ids of the mapped windows whose title
# matches NAME-REGEX; of all that have a title when none is given.
visible_windows() {
  xdotool search --onlyvisible --name "${1:-.}" 2>/dev/null || true
}

# window_names ID...: the titles of those windows, quoted, for failure
# messages; "none" when there are none.
window_names() {
  local id names=""
  for id in "$@"; do
    names+="\"$(xdotool getwindowname "$id" 2>/dev/null)\" "
  done
  echo -n "${names:-none}"
}

# pixel FILE X Y: prints the colour at (X, Y) as "R,G,B" (0-255).
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# process_alive PID: whether PID is a process this test started that has not
# ended. Process numbers come round again, soon where the system has few of
# them (32768 on some machines) and tests start many programs: a number
# still in use may be another test's process by now, which is not a child
# of this shell.
# Read from /proc by the shell itself, without starting a program: the
# frame recorder asks it between every two looks at the screen.
process_alive() {
  local stat state parent
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }  # after "PID (NAME) ", which may hold anything
  state=${stat%% *}
  stat=${stat#* }
  parent=${stat%% *}
  [[ $parent == "$$" && $state != Z ]]
}
