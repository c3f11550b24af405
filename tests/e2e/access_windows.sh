#!/usr/bin/env bash
# cfgmerge.exe where access is refused or files are held, under Wine run as
# an unprivileged user (the harness of gui_windows_lib.sh), as root would be
# let through: one table of cases. Each case is an aircraft folder set up one
# way (with an earlier aircraft.cfg.bak in it), one mode of cfgmerge run on
# it, the exit status it must end with and the message it must give. Every
# case also checks what any run must leave: with status 0 the mode's result,
# with 1 aircraft.cfg and aircraft.cfg.bak byte for byte as they were; never
# a temp or a lock file of its own; and never "held by another program",
# since nothing here holds a lock. The livery modes add a livery file's
# livery (--add LIVERY) and remove one of the example's (--remove TITLE).
#   access_windows.sh CFGMERGE.EXE HOLD_OPEN.EXE EXAMPLES_DIR
usage="usage: access_windows.sh CFGMERGE.EXE HOLD_OPEN.EXE EXAMPLES_DIR"
cfgmerge=${1:?$usage}
hold_open=${2:?$usage}
examples=${3:?$usage}
# shellcheck source=gui_windows_lib.sh
source "$(dirname "$0")/gui_windows_lib.sh"

# The table. One case a line, its fields separated by '|':
#   NAME     what the case is
#   SETUP    a setup_* function below and its arguments
#   MODE     merge, or the options cfgmerge is given (--backup, --restore,
#            --dry-run, --check, --add LIVERY, --remove TITLE, or more than
#            one); LIVERY stands for the livery file, TITLE for the title
#   STATUS   the exit status it must end with
#   MESSAGE  a pattern its stderr must match (empty: anything); a bash glob
#            as [[ == ]] takes it, so with extglob's forms: "*(" is one
# The longest name made beside aircraft.cfg, aircraft.cfg.bak.tmp, may have
# a path of 259 characters at most (MAX_PATH - 1): long_folder 0 reaches it
# exactly, long_folder 1 goes one character past.
too_long='*: is too long a path for the files made in it (aircraft.cfg.bak.tmp there would take 260 characters, more than the 259 characters this system takes)'
denied='*: could not be * (Access denied)'
read -r -d '' cases <<EOF || true
long folder at the limit | long_folder 0 | merge | 0 |
long folder at the limit | long_folder 0 | --backup | 0 |
long folder at the limit | long_folder 0 | --restore | 0 |
long folder at the limit | long_folder 0 | --dry-run | 0 |
long folder at the limit | long_folder 0 | --check | 0 |
long folder at the limit | long_folder 0 | --add LIVERY | 0 |
long folder at the limit | long_folder 0 | --add LIVERY --dry-run | 0 |
long folder at the limit | long_folder 0 | --remove TITLE | 0 |
long folder past the limit | long_folder 1 | merge | 1 | $too_long
long folder past the limit | long_folder 1 | --backup | 1 | $too_long
long folder past the limit | long_folder 1 | --restore | 1 | $too_long
long folder past the limit | long_folder 1 | --dry-run | 1 | $too_long
long folder past the limit | long_folder 1 | --check | 1 | $too_long
long folder past the limit | long_folder 1 | --add LIVERY | 1 | $too_long
long folder past the limit | long_folder 1 | --add LIVERY --dry-run | 1 | $too_long
long folder past the limit | long_folder 1 | --remove TITLE | 1 | $too_long
a folder that cannot be written | unwritable_folder | merge | 1 | $denied
a folder that cannot be written | unwritable_folder | --backup | 1 | $denied
a folder that cannot be written | unwritable_folder | --restore | 1 | $denied
a folder that cannot be written | unwritable_folder | --dry-run | 1 | cfgmerge: would fail: *core_tmp.cfg: could not be created (Access denied)
a folder that cannot be written | unwritable_folder | --check | 0 |
a folder that cannot be written | unwritable_folder | --add LIVERY | 1 | $denied
a folder that cannot be written | unwritable_folder | --add LIVERY --dry-run | 1 | cfgmerge: would fail: *aircraft.cfg.tmp: could not be created (Access denied)
a folder that cannot be written | unwritable_folder | --remove TITLE | 1 | $denied
a stale lock file | stale_lock file | merge | 0 |
a stale lock file, hidden | stale_lock hidden | merge | 0 |
a stale lock file, read-only | stale_lock read-only | merge | 0 |
a stale lock file, read-only | stale_lock read-only | --backup | 0 |
a stale lock file, read-only | stale_lock read-only | --restore | 0 |
a stale lock file, read-only | stale_lock read-only | --dry-run | 0 |
a stale lock file, read-only | stale_lock read-only | --add LIVERY | 0 |
a stale lock file, read-only | stale_lock read-only | --add LIVERY --dry-run | 0 |
a stale lock file, read-only | stale_lock read-only | --remove TITLE | 0 |
a stale lock file of another user | stale_lock other-user | merge | 1 | *aircraft.cfg.lock: could not be locked (Access denied)
a stale lock file of another user | stale_lock other-user | --add LIVERY | 1 | *aircraft.cfg.lock: could not be locked (Access denied)
a stale lock file of another user | stale_lock other-user | --remove TITLE | 1 | *aircraft.cfg.lock: could not be locked (Access denied)
an empty folder where the lock goes | stale_lock folder | merge | 0 |
a folder with a file where the lock goes | stale_lock full-folder | merge | 1 | *aircraft.cfg.lock: could not be locked (a folder that is not empty is in the way)
a folder with a file where the lock goes | stale_lock full-folder | --remove TITLE | 1 | *aircraft.cfg.lock: could not be locked (a folder that is not empty is in the way)
aircraft.cfg read-only | readonly_aircraft | merge | 1 | *aircraft.cfg: is read-only
aircraft.cfg read-only | readonly_aircraft | --backup | 1 | *aircraft.cfg: is read-only
aircraft.cfg read-only | readonly_aircraft | --restore | 1 | *aircraft.cfg: is read-only
aircraft.cfg read-only | readonly_aircraft | --dry-run | 1 | *would fail: *read-only*
aircraft.cfg read-only | readonly_aircraft | --add LIVERY | 1 | *aircraft.cfg: is read-only
aircraft.cfg read-only | readonly_aircraft | --add LIVERY --dry-run | 1 | *would fail: *aircraft.cfg: is read-only
aircraft.cfg read-only | readonly_aircraft | --remove TITLE | 1 | *aircraft.cfg: is read-only
aircraft.cfg.bak read-only | readonly_backup | --backup | 1 | *aircraft.cfg.bak: is read-only
aircraft.cfg.bak read-only | readonly_backup | --backup --dry-run | 1 | *would fail: *aircraft.cfg.bak: is read-only
aircraft.cfg.bak read-only | readonly_backup | --add LIVERY | 0 |
core.cfg missing | no_core | merge | 1 | *core.cfg*
core.cfg missing | no_core | --backup | 1 | *core.cfg*
core.cfg missing | no_core | --dry-run | 1 | *core.cfg*
core.cfg missing | no_core | --add LIVERY | 0 |
core.cfg missing | no_core | --remove TITLE | 0 |
a livery file that cannot be read | unreadable_livery | --add LIVERY | 1 | cfgmerge: *livery.cfg: could not be opened (Access denied)
a livery file that cannot be read | unreadable_livery | --add LIVERY --dry-run | 1 | cfgmerge: would fail: *livery.cfg: could not be opened (Access denied)
aircraft.cfg held, sharing read, write and delete | held rwd | merge | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing read and write | held rw | merge | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing read | held r | merge | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing nothing | held none | merge | 1 | *aircraft.cfg*
aircraft.cfg held, sharing read and write | held rw | --backup | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing nothing | held none | --backup | 1 | *aircraft.cfg*
aircraft.cfg held, sharing read and write | held rw | --restore | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing nothing | held none | --restore | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing read and write | held rw | --dry-run | 1 | cfgmerge: would fail: *
aircraft.cfg held, sharing nothing | held none | --dry-run | 1 | cfgmerge: would fail: *
aircraft.cfg held, sharing read and write | held rw | --check | 0 |
aircraft.cfg held, sharing nothing | held none | --check | 1 | *aircraft.cfg*
aircraft.cfg held, sharing read, write and delete | held rwd | --add LIVERY | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing read and write | held rw | --add LIVERY | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing read | held r | --add LIVERY | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing nothing | held none | --add LIVERY | 1 | *aircraft.cfg*
aircraft.cfg held, sharing read and write | held rw | --add LIVERY --dry-run | 1 | cfgmerge: would fail: *
aircraft.cfg held, sharing nothing | held none | --add LIVERY --dry-run | 1 | cfgmerge: would fail: *
aircraft.cfg held, sharing read, write and delete | held rwd | --remove TITLE | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing read | held r | --remove TITLE | 1 | *aircraft.cfg: could not be replaced (*)
aircraft.cfg held, sharing nothing | held none | --remove TITLE | 1 | *aircraft.cfg*
aircraft.cfg.bak held, sharing read and write | held rw aircraft.cfg.bak | --backup | 1 | *aircraft.cfg.bak*
aircraft.cfg.bak held, sharing nothing | held none aircraft.cfg.bak | --backup | 1 | *aircraft.cfg.bak*
aircraft.cfg.bak held, sharing nothing | held none aircraft.cfg.bak | --restore | 1 | *aircraft.cfg.bak*
aircraft.cfg.bak held, sharing nothing | held none aircraft.cfg.bak | --add LIVERY | 0 |
aircraft.cfg.bak held, sharing nothing | held none aircraft.cfg.bak | --remove TITLE | 0 |
EOF

new_user_prefix
# What the user runs, where the user may read it.
mkdir -p "$E2E_TMP/bin"
cp "$cfgmerge" "$hold_open" "$E2E_TMP/bin/"
cfgmerge=$E2E_TMP/bin/$(basename "$cfgmerge")
hold_open=$E2E_TMP/bin/$(basename "$hold_open")

# What the merge makes of the example, and an earlier backup unlike it.
expected=$E2E_TMP/expected.cfg
awk '/^\[General\]/ { exit } { print }' "$examples/aircraft.cfg" >"$expected"
cat "$examples/core.cfg" >>"$expected"
printf '[fltsim.0]\r\ntitle=an earlier install\r\n' >"$E2E_TMP/earlier.bak"

# The livery file, where the user may read it, and what --add makes of the
# example: the livery after its last one, set apart by a blank line as the
# example sets them apart. What --remove of its second livery makes: that
# livery and the blank line before it gone, the third numbered 1.
printf '[fltsim.8]\ntitle=Access Test Livery\natc_id=N8\n' >"$E2E_TMP/bin/livery.cfg"
added=$E2E_TMP/added.cfg
awk '/^\[General\]/ && !done { printf "[fltsim.3]\r\ntitle=Access Test Livery\r\natc_id=N8\r\n\r\n"; done = 1 } { print }' \
  "$examples/aircraft.cfg" >"$added"
title="Halvard HV-24 Skylark Nordvik Air"
removed=$E2E_TMP/removed.cfg
awk '/^\[fltsim\.1\]/ { skip = 1; held = "" }
  /^\[fltsim\.2\]/ { skip = 0; sub(/^\[fltsim\.2\]/, "[fltsim.1]") }
  /^\r?$/ { held = held $0 "\n"; next }
  skip { held = ""; next }
  { printf "%s", held; held = ""; print }
  END { printf "%s", held }' "$examples/aircraft.cfg" >"$removed"
[[ $(grep -c '^\[fltsim' "$removed") == 2 ]] || fail "the example does not have the liveries this test removes"

# make_plane DIR: the example aircraft folder at DIR, with an earlier backup,
# all of it the user's; sets plane.
make_plane() {
  plane=$1
  mkdir -p "$plane"
  cp -r "$examples/aircraft.cfg" "$examples/core.cfg" "$examples"/texture.* "$plane/"
  cp "$E2E_TMP/earlier.bak" "$plane/aircraft.cfg.bak"
  chown -R "$TEST_UID:$TEST_UID" "$plane"
}

# --- Setups: each changes the fresh folder $plane (case number $row) --------
setup_long_folder() {  # SPARE: characters past the limit
  # Wine shows /a/b as Z:\a\b: 2 characters more, then \aircraft.cfg.bak.tmp.
  local base="$E2E_TMP/long$row" length=$((259 - 2 - 21 + $1))
  mkdir -p "$base"
  rm -rf "$plane"
  make_plane "$base/$(printf 'x%.0s' $(seq $((length - ${#base} - 1))))"
  ((${#plane} == length)) || fail "the long folder has ${#plane} characters, not $length"
}
setup_unwritable_folder() {
  chown -R root:root "$plane"
  chmod 755 "$plane"
}
setup_readonly_aircraft() { chmod a-w "$plane/aircraft.cfg"; }
setup_no_core() { rm "$plane/core.cfg"; }
setup_unreadable_livery() {
  livery=$E2E_TMP/secret$row/livery.cfg
  mkdir -p "$(dirname "$livery")"
  cp "$E2E_TMP/bin/livery.cfg" "$livery"
  chmod 600 "$livery"
}
setup_readonly_backup() { chmod a-w "$plane/aircraft.cfg.bak"; }
setup_stale_lock() {  # file, hidden, read-only, other-user, folder or full-folder
  local lock=$plane/aircraft.cfg.lock
  case $1 in
    folder) mkdir "$lock" ;;
    full-folder) mkdir "$lock" && : >"$lock/a file" ;;
    *) : >"$lock" ;;
  esac
  [[ $1 == other-user ]] || chown -R "$TEST_UID:$TEST_UID" "$lock"
  [[ $1 != read-only ]] || chmod a-w "$lock"
  if [[ $1 == hidden ]]; then
    wine_as_user attrib +h "$(windows_path "$lock")" >/dev/null 2>&1 || fail "attrib +h"
  fi
}
setup_held() {  # SHARE [FILE]: what the holder of FILE lets others do (hold_open.cpp)
  local file=$plane/${2:-aircraft.cfg}
  : >"$E2E_TMP/held"
  exec {holder}> >(
    ended=0
    wine_as_user "$hold_open" "$(windows_path "$file")" "$1" >"$E2E_TMP/held" 2>&1 ||
      ended=$?
    echo "(the holder ended with status $ended)" >>"$E2E_TMP/held"
  )
  holder_pid=$!
  E2E_PIDS+=("$holder_pid")
  held() { grep -q '^open' "$E2E_TMP/held"; }
  wait_for 120 held || fail "$file could not be held open: $(cat "$E2E_TMP/held")"
}
release() {
  [[ -n ${holder:-} ]] || return 0
  exec {holder}>&-
  holder=""
  holder_ended() { ! process_alive "$holder_pid"; }
  wait_for 60 holder_ended || fail "the holder of aircraft.cfg did not end"
}

# --- Checks -------------------------------------------------------------------
same_bytes() {  # FILE EXPECTED-FILE-OR-NOTHING
  if [[ -z $2 ]]; then
    [[ ! -e $1 ]]
  else
    cmp -s "$1" "$2"
  fi
}

# What the run left, by its status and its mode.
check_result() {
  local aircraft=$before/aircraft.cfg backup=$before/aircraft.cfg.bak
  if ((status == 0)); then
    case $mode in
      merge) aircraft=$expected ;;
      --backup) aircraft=$expected backup=$before/aircraft.cfg ;;
      --restore) aircraft=$before/aircraft.cfg.bak backup="" ;;
      "--add LIVERY") aircraft=$added ;;
      "--remove TITLE") aircraft=$removed ;;
    esac
  fi
  same_bytes "$plane/aircraft.cfg" "$aircraft" || fail "$what: aircraft.cfg is not what it must be"
  same_bytes "$plane/aircraft.cfg.bak" "$backup" ||
    fail "$what: aircraft.cfg.bak is not what it must be"
  local left
  for left in core_tmp.cfg aircraft.cfg.tmp aircraft.cfg.bak.tmp aircraft.cfg.bak.old; do
    [[ ! -e $plane/$left ]] || fail "$what: $left left behind"
  done
  # A stale lock goes with the first run that changes the folder; other
  # runs leave it as they found it.
  local changes=false
  [[ $status == 0 && $mode != *--dry-run* && $mode != --check ]] && changes=true
  [[ $setup == stale_lock* && $changes == false ]] || [[ ! -e $plane/aircraft.cfg.lock ]] ||
    fail "$what: aircraft.cfg.lock left behind"
}

# trim TEXT: without the blanks around it.
trim() {
  local text=${1#"${1%%[![:space:]]*}"}
  echo "${text%"${text##*[![:space:]]}"}"
}

# run_case: the case whose fields are set, from a fresh folder; fails the
# test when the case does not hold.
run_case() {
  make_plane "$E2E_TMP/plane$row"
  livery=$E2E_TMP/bin/livery.cfg
  # shellcheck disable=SC2086  # the setup's name and its arguments
  setup_$setup
  before=$E2E_TMP/before$row
  mkdir -p "$before"
  cp "$plane/aircraft.cfg" "$plane/aircraft.cfg.bak" "$before/"
  local args=() i
  [[ $mode == merge ]] || read -ra args <<<"$mode"
  for i in "${!args[@]}"; do
    case ${args[i]} in
      LIVERY) args[i]=$(windows_path "$livery") ;;
      TITLE) args[i]=$title ;;
    esac
  done
  status=0
  wine_as_user "$cfgmerge" "${args[@]}" "$(windows_path "$plane")" >"$E2E_TMP/out" 2>"$E2E_TMP/err" ||
    status=$?
  release
  err=$(tr -d '\r' <"$E2E_TMP/err")
  ((status == want)) || fail "$what: exit status $status, not $want (stderr: $err)"
  # shellcheck disable=SC2053  # the pattern is a glob
  [[ -z $message || $err == $message ]] || fail "$what: stderr '$err' is not '$message'"
  [[ $err != *"held by another program"* ]] || fail "$what: nothing holds the lock: $err"
  check_result
}

row=0
while IFS='|' read -r name setup mode want message; do
  name=$(trim "$name") setup=$(trim "$setup") mode=$(trim "$mode") want=$(trim "$want")
  message=${message# }
  row=$((row + 1))
  what="$name, $mode"
  run_case
  echo "passed: $what"
done <<<"$cases"
echo "PASS ($row cases)"
