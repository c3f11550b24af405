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
  trap 'wine_drop_prefix "$WINEPREFIX"; e2e_cleanup' EXIT
  install_wine_fonts
}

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
