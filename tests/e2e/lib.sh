# Shared helpers for the end-to-end tests (bash). Source it; every wait polls
# for what it needs with a generous bound, never a fixed sleep.

set -euo pipefail

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/osterlin-e2e.XXXXXX")
E2E_PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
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
# fails the test when SECONDS pass first.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# start_xvfb [WxHxD]: starts a private X server and exports DISPLAY.
start_xvfb() {
  local screen=${1:-1024x768x24}
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local display
  read -r -t 60 display <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  wait_for 60 xdpyinfo >/dev/null 2>&1 || fail "Xvfb at $DISPLAY does not answer"
}

# screenshot FILE: the whole screen as PNG.
screenshot() {
  import -window root "$1"
}

# pixel FILE X Y: prints the colour at (X, Y) as "R,G,B" (0-255).
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# process_alive PID
process_alive() {
  kill -0 "$1" 2>/dev/null
}
