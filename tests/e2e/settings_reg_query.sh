#!/usr/bin/env bash
# The Windows store against Wine's real registry: what the program writes is
# read back with `reg query`, and values put there by `reg add` are read by
# the program's rules.
# Usage: settings_reg_query.sh SETTINGS_PROBE_EXE
source "$(dirname "$0")/lib.sh"
probe=$1
source "$(dirname "$0")/../../scripts/wine-env"
"$WINE" --version >/dev/null 2>&1 || { echo "SKIP: Wine cannot run here"; exit 77; }
prefix=$(wine_new_prefix) || { echo "SKIP: no Wine prefix"; exit 77; }
trap 'wine_drop_prefix "$prefix" $?; e2e_cleanup' EXIT
export WINEPREFIX="$prefix"
key='HKCU\Software\Tarnwick\Osterlin'

probe() { "$WINE" "$probe" "$@" | tr -d '\r'; }
expect_query() {  # NAME TYPE DATA
  local out
  out=$("$WINE" reg query "$key" /v "$1" | tr -d '\r') || fail "reg query $1"
  [[ $'\n'"$out"$'\n' == *$'\n'"    $1    $2    $3"$'\n'* ]] || fail "$1: expected $2 $3, got:"$'\n'"$out"
}
reg_add() { "$WINE" reg add "$key" /v "$1" /t "$2" /d "$3" /f >/dev/null || fail "reg add $*"; }

[[ $(probe run 'C:\Planes\Osterlin.exe' 330 -8) == "Top=40 Left=60" ]] || fail "first run defaults"
expect_query Program REG_SZ 'C:\Planes\Osterlin.exe'
expect_query Top REG_SZ 330
expect_query Left REG_SZ -8
[[ $(probe run 'D:\Moved\Osterlin.exe' 1 2) == "Top=330 Left=-8" ]] || fail "second run reads back"
expect_query Program REG_SZ 'D:\Moved\Osterlin.exe'

reg_add Top REG_DWORD 5
out=$(probe read Top 40) && fail "a REG_DWORD Top was read as $out"
[[ $out == "error: Invalid data type for 'Top'" ]] || fail "REG_DWORD Top: $out"
reg_add Top REG_EXPAND_SZ 100
[[ $(probe read Top 40) == 100 ]] || fail "REG_EXPAND_SZ Top of 100"
reg_add Top REG_SZ 0x1A
[[ $(probe read Top 40) == 26 ]] || fail "REG_SZ Top of 0x1A"
reg_add Top REG_SZ '12 '
[[ $(probe read Top 40) == 40 ]] || fail "REG_SZ Top with a trailing blank"
echo "PASS"
