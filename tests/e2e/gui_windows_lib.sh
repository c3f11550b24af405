# shellcheck shell=bash
# Shared set-up for the Windows end-to-end tests: a private X server, a fresh
# Wine prefix and an aircraft folder on its C: drive. Source it.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"
# shellcheck source=../../scripts/wine-env
source "$here/../../scripts/wine-env"

# The form's font is "MS Sans Serif", whose text height (13 at 96 DPI) the
# layout's scaling compares with. Wine keeps that font with its own fonts; a
# prefix booted by the 64-bit loader alone may not have them in C:\windows\Fonts,
# and then every face falls back to one of the system's, 12 high.
install_wine_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" data
  [[ -e "$fonts/sserife.fon" ]] && return 0
  for data in /usr/share/wine/fonts /usr/lib/wine/fonts; do
    [[ -d "$data" ]] || continue
    mkdir -p "$fonts"
    cp -n "$data"/* "$fonts"/
    return 0
  done
}

# new_prefix: a fresh booted prefix in WINEPREFIX, dropped at exit.
new_prefix() {
  WINEPREFIX=$(wine_new_prefix) || fail "no Wine prefix"
  export WINEPREFIX
  trap 'wine_drop_prefix "$WINEPREFIX" $?; e2e_cleanup' EXIT
  install_wine_fonts
}

# The unprivileged harness. Tests run as root, and Wine run as root writes
# files that have no write bits and folders that are not its own, which hides
# every fault of refused access. A test that needs refusals runs Wine as
# another user instead: TEST_UID, an id no account needs (setpriv, of
# util-linux, is on every system), with a prefix and a home that it owns, as
# Wine wants. What it must not be able to write stays root's.
TEST_UID=${OSTERLIN_TEST_UID:-54321}

# new_user_prefix: a fresh booted prefix in WINEPREFIX, owned by TEST_UID,
# whose server runs as that user until the test ends; every server command
# (WINE_AS) and wine_as_user run as that user. Skips (77) unless run as root.
new_user_prefix() {
  [[ $(id -u) == 0 ]] || { echo "SKIP: running Wine as another user needs root"; exit 77; }
  chmod 711 "$E2E_TMP"  # the user passes through to what the test gives them
  USER_HOME=$E2E_TMP/home
  mkdir -p "$USER_HOME"
  WINEPREFIX=$(wine_copy_prefix) || fail "no Wine prefix"
  export WINEPREFIX
  trap 'wine_drop_prefix "$WINEPREFIX" $?; e2e_cleanup' EXIT
  # The copy names the template's server folder, which is root's: the user's
  # server makes a folder of its own.
  rm -f "$WINEPREFIX/wineserver"
  chown -R "$TEST_UID:$TEST_UID" "$WINEPREFIX" "$USER_HOME"
  WINE_AS=(setpriv --reuid="$TEST_UID" --regid="$TEST_UID" --clear-groups env HOME="$USER_HOME")
  wine_start_server "$WINEPREFIX" || fail "no Wine server for the user"
}

# wine_as_user ARGS...: Wine, as TEST_UID, in the user's prefix.
wine_as_user() { "${WINE_AS[@]}" "$WINE" "$@"; }

# unix_path 'C:\A\B': where a path on the prefix's C: drive lies here.
unix_path() {
  local rest=${1#[Cc]:\\}
  echo "$WINEPREFIX/drive_c/${rest//\\//}"
}

# windows_path /a/b: this machine's path as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The aircraft folder, with a space in its path as simulators' folders have;
# a test may name another before make_aircraft.
AIRCRAFT_WIN='C:\Flight Sim\SimObjects\Tarnwick Halvane'
aircraft_dir() { unix_path "$AIRCRAFT_WIN"; }

# make_aircraft EXE: the program beside an aircraft.cfg with a head of its own
# before "[General]" and a core.cfg with LF and CR LF line ends whose text
# ends, without a line end, at a Ctrl-Z.
make_aircraft() {
  local dir
  dir=$(aircraft_dir)
  mkdir -p "$dir"
  cp "$1" "$dir/Osterlin.exe"
  printf '[fltsim.0]\r\ntitle=Halvane Blue\r\ntexture=blue\r\n\r\n[General]\r\natc_type=OLD\r\n' \
    >"$dir/aircraft.cfg"
  printf '[General]\natc_type=TARNWICK\r\natc_model=H20\n\n[contact_points]\npoint.0=1\x1aleft out\n' \
    >"$dir/core.cfg"
  printf '[fltsim.0]\r\ntitle=Halvane Blue\r\ntexture=blue\r\n\r\n[General]\r\natc_type=TARNWICK\r\natc_model=H20\r\n\r\n[contact_points]\r\npoint.0=1' \
    >"$E2E_TMP/expected.cfg"
}

# Records every MessageBoxA call (its text, caption and flags) in the Wine
# trace: what the program asked the system to show, word for word.
trace_message_boxes() {
  "$WINE" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
    /d user32.MessageBoxA /f >/dev/null 2>&1 || fail "cannot set up the Wine trace"
  export WINEDEBUG=+relay
}

# start_program: runs the program from its folder in the background; PROGRAM
# is its process (the Wine loader that became it), its trace in $E2E_TMP/wine.log.
start_program() {
  (cd "$(aircraft_dir)" && exec "$WINE" "$AIRCRAFT_WIN\\Osterlin.exe") 2>"$E2E_TMP/wine.log" &
  PROGRAM=$!
  E2E_PIDS+=("$PROGRAM")
}

program_ended() { ! process_alive "$PROGRAM"; }

# wait_program_exit: waits (generously) for the program to end and sets
# PROGRAM_STATUS to its exit status. (Not in a command substitution: only this
# shell, its parent, can collect the status.)
wait_program_exit() {
  wait_for 120 program_ended || fail "the program did not end"
  PROGRAM_STATUS=0
  wait "$PROGRAM" || PROGRAM_STATUS=$?
  export PROGRAM_STATUS
}

# reg_value NAME [KEY]: "TYPE VALUE" of NAME in KEY (the program's key by
# default), or nothing.
reg_value() {
  "$WINE" reg query "${2:-HKCU\Software\Tarnwick\Osterlin}" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 \{4\}\(REG_[A-Z_]*\) \{4\}\(.*\)$/\1 \2/p"
}

# reg_string NAME: the text of the string value NAME in the program's key,
# read through `reg export` (UTF-16) and iconv, as `reg query` prints in the
# console's code page and turns every character it lacks into '?'.
reg_string() {
  local file="$E2E_TMP/key.reg"
  rm -f "$file"
  "$WINE" reg export 'HKCU\Software\Tarnwick\Osterlin' "$(windows_path "$file")" /y >/dev/null 2>&1 ||
    return 0
  iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r' |
    sed -n "s/^\"$1\"=\"\(.*\)\"$/\1/p" | sed 's/\\\\/\\/g'
}
