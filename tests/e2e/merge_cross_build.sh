#!/usr/bin/env bash
# The Windows build under Wine, in two prefixes, and the Linux build on one
# folder: they take turns under one lock, as runs of one build do. A run that
# holds the lock keeps every other build and prefix out; many runs at once
# never show a reader a torn aircraft.cfg, and their exit statuses say
# exactly how many merges were done.
#   merge_cross_build.sh CFGMERGE.EXE HOLD_LOCK.EXE CFGMERGE HOLD_LOCK ROUNDS
# (HOLD_LOCK: tests/e2e/hold_lock of each build, another run holding the lock.)
usage="usage: merge_cross_build.sh CFGMERGE.EXE HOLD_LOCK.EXE CFGMERGE HOLD_LOCK ROUNDS"
windows_cfgmerge=${1:?$usage}
windows_hold_lock=${2:?$usage}
linux_cfgmerge=${3:?$usage}
linux_hold_lock=${4:?$usage}
rounds=${5:?$usage}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../scripts/wine-env"

prefix_a=$(wine_new_prefix)
prefix_b=$(wine_new_prefix)
trap 'status=$?; wine_drop_prefix "$prefix_a" $status; wine_drop_prefix "$prefix_b" $status; e2e_cleanup' EXIT
# Each prefix has one server for the whole test (wine_new_prefix). The
# prefix's own services start now: they live on, and would keep open
# whatever the script holds open when the first program starts them (a
# holder's standard input, and so the holder).
for prefix in "$prefix_a" "$prefix_b"; do
  WINEPREFIX=$prefix "$WINE" "$windows_hold_lock" >/dev/null 2>&1 || true  # its usage
done

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# as BUILD PROGRAM PATH: runs, in place of this shell, a program of one
# build: linux, or the Windows one in prefix a or b. PROGRAM is cfgmerge or
# hold_lock; PATH is given as that build sees it.
as() {
  local build=$1 program=$2 path=$3
  case $build in
    linux)
      [[ $program == cfgmerge ]] && exec "$linux_cfgmerge" "$path"
      exec "$linux_hold_lock" "$path"
      ;;
    a | b)
      local prefix=$prefix_a
      [[ $build == b ]] && prefix=$prefix_b
      [[ $program == cfgmerge ]] && program=$windows_cfgmerge || program=$windows_hold_lock
      WINEPREFIX=$prefix exec "$WINE" "$program" "$(windows_path "$path")"
      ;;
  esac
}

# no_leftovers FOLDER WHAT: neither temp nor lock file stays (a Wine program's
# files go once its server has closed them, a moment after it ends).
no_leftovers() {
  gone() { ! compgen -G "$1/core_tmp.cfg*" >/dev/null && ! compgen -G "$1/aircraft.cfg.lock*" >/dev/null; }
  wait_for 30 gone "$1" || fail "$2: left behind: $(cd "$1" && echo core_tmp.cfg* aircraft.cfg.lock*)"
}

# --- A holder of each kind keeps the others out ------------------------------
# Each waits its 10 s, gives up, and changes nothing; all at once.
holders=()
waiters=()
for case in "linux a b" "a linux b"; do
  read -r holder first second <<<"$case"
  folder=$E2E_TMP/held-by-$holder
  mkdir -p "$folder"
  printf '[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=OLD\r\n' >"$folder/aircraft.cfg"
  printf '[General]\r\natc_type=NEW\r\n' >"$folder/core.cfg"
  cp "$folder/aircraft.cfg" "$folder/before.cfg"
  : >"$folder/held"
  exec {fd}> >(as "$holder" hold_lock "$folder/aircraft.cfg.lock" >"$folder/held" 2>&1)
  E2E_PIDS+=($!)
  holders+=("$fd")
  wait_for 120 grep -q '^locked' "$folder/held" || fail "$holder could not hold the lock: $(cat "$folder/held")"
  for waiter in "$first" "$second"; do
    as "$waiter" cfgmerge "$folder" >/dev/null 2>"$folder/$waiter.err" &
    E2E_PIDS+=($!)
    waiters+=("$!:$holder:$waiter:$folder")
  done
done
for entry in "${waiters[@]}"; do
  IFS=: read -r pid holder waiter folder <<<"$entry"
  status=0
  wait "$pid" || status=$?
  err=$(tr -d '\r' <"$folder/$waiter.err")
  what="$waiter while $holder holds the lock"
  ((status == 1)) || fail "$what: exit status $status ($err)"
  grep -q 'aircraft.cfg.lock: could not be locked (held by another program; gave up after 10 s)$' <<<"$err" ||
    fail "$what: $err"
  cmp -s "$folder/aircraft.cfg" "$folder/before.cfg" || fail "$what: aircraft.cfg changed"
done
for fd in "${holders[@]}"; do exec {fd}>&-; done
for case in linux a; do no_leftovers "$E2E_TMP/held-by-$case" "held by $case"; done

# --- Many runs of every build at once ----------------------------------------
# aircraft.cfg has no [General] line and core.cfg none either, so each merge
# keeps all of aircraft.cfg and adds core.cfg once: after N merges it holds
# the old text and N copies of core.cfg, and any other bytes are torn.
plane=$E2E_TMP/plane
mkdir -p "$plane"
awk 'BEGIN { for (i = 0; i < 50000; i++) printf "[fltsim.%d]\r\ntitle=Livery number %d\r\n", i, i }' \
  >"$plane/aircraft.cfg"
printf '; one more merge\r\n' >"$plane/core.cfg"
old_size=$(stat -c %s "$plane/aircraft.cfg")
core_size=$(stat -c %s "$plane/core.cfg")
longest=$E2E_TMP/longest.cfg  # the old text and more copies of core.cfg than any run makes
cp "$plane/aircraft.cfg" "$longest"
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "; one more merge\r\n" }' >>"$longest"
# whole [MERGES] <FILE: the file open on standard input is the old text and
# some (or MERGES) copies of core.cfg.
whole() {
  local size
  size=$(stat -L -c %s /dev/stdin)
  ((size >= old_size && (size - old_size) % core_size == 0)) || return 1
  [[ -z ${1:-} ]] || ((size == old_size + $1 * core_size)) || return 1
  cmp -s -n "$size" - "$longest"
}

# A reader reads aircraft.cfg over and over while the runs go on, each time
# one file, whatever takes its name meanwhile.
reader() {
  local reads=0
  until [[ -e $E2E_TMP/stop ]]; do
    exec {seen}<"$plane/aircraft.cfg" || continue
    whole <&"$seen" || cp /dev/fd/"$seen" "$E2E_TMP/torn"
    exec {seen}<&-
    reads=$((reads + 1))
  done
  echo "$reads" >"$E2E_TMP/reads"
}
reader &
reader_pid=$!
E2E_PIDS+=("$reader_pid")

# count STATUS WHAT ERR: a merge done (0), or a run that waited its 10 s for
# others (1, saying so); nothing else.
merges=0
count() {
  case $1 in
    0) merges=$((merges + 1)) ;;
    1) grep -q 'held by another program; gave up after 10 s' <<<"$3" || fail "$2: exit status 1 ($3)" ;;
    *) fail "$2: exit status $1 ($3)" ;;
  esac
}
# Each round starts a run in each prefix, and runs the Linux build again and
# again while they live.
for ((round = 1; round <= rounds; round++)); do
  as a cfgmerge "$plane" >/dev/null 2>"$E2E_TMP/a.err" &
  a=$!
  as b cfgmerge "$plane" >/dev/null 2>"$E2E_TMP/b.err" &
  b=$!
  E2E_PIDS+=("$a" "$b")
  while process_alive "$a" || process_alive "$b"; do
    status=0
    "$linux_cfgmerge" "$plane" 2>"$E2E_TMP/linux.err" || status=$?
    count "$status" "round $round, linux" "$(cat "$E2E_TMP/linux.err")"
  done
  for build in a b; do
    status=0
    wait "${!build}" || status=$?
    count "$status" "round $round, prefix $build" "$(tr -d '\r' <"$E2E_TMP/$build.err")"
  done
done
touch "$E2E_TMP/stop"
wait "$reader_pid"
[[ ! -e $E2E_TMP/torn ]] || fail "a reader saw a torn aircraft.cfg ($(stat -c %s "$E2E_TMP/torn") bytes)"
(($(cat "$E2E_TMP/reads") > 0)) || fail "the reader never read aircraft.cfg"
whole "$merges" <"$plane/aircraft.cfg" ||
  fail "$merges runs said they merged, but aircraft.cfg holds $((($(stat -c %s "$plane/aircraft.cfg") - old_size) / core_size)) merges"
no_leftovers "$plane" "many runs"
echo "cfgmerge of both builds at once: all passed ($merges merges, $(cat "$E2E_TMP/reads") reads)"
