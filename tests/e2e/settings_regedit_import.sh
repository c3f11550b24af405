#!/usr/bin/env bash
# The store file written on Linux is real REGEDIT4: Wine's regedit imports it
# (with CR LF line ends, as written, and with LF ends, as a user's editor may
# leave them) and `reg query` then shows every value as the store holds it.
# Usage: settings_regedit_import.sh SETTINGS_PROBE (the Linux build's probe)
source "$(dirname "$0")/lib.sh"
probe=$1
source "$(dirname "$0")/../../scripts/wine-env"
"$WINE" --version >/dev/null 2>&1 || { echo "SKIP: Wine cannot run here"; exit 77; }

export XDG_CONFIG_HOME="$E2E_TMP/config"
store="$XDG_CONFIG_HOME/osterlin/user.reg"
hex() { printf '%b' "$1" | od -An -v -tx1 | tr -d ' \n'; }

"$probe" run /opt/Osterlin/Osterlin 330 -8 >/dev/null || fail "probe run"
"$probe" set Quote 1 "$(hex 'say "hi" C:\\dir\\ =[x]  \0')" || fail "probe set Quote"
"$probe" set Lines 1 "$(hex 'a\nb\0')" || fail "probe set Lines"
"$probe" set Dword 4 78563412 || fail "probe set Dword"
"$probe" set Expand 2 "$(hex '%PATH%\0')" || fail "probe set Expand"
"$probe" set Bin 3 "$(printf 'ab%.0s' {1..100})" || fail "probe set Bin"
grep -q $'^"Top"="330"\r$' "$store" || fail "the store file does not hold Top as text"

# The same values under a second key, with LF line ends.
sed -e 's/\r$//' -e 's/\\Osterlin]$/\\OsterlinLF]/' "$store" >"$E2E_TMP/lf.reg"

prefix=$(wine_new_prefix) || { echo "SKIP: no Wine prefix"; exit 77; }
trap 'wine_drop_prefix "$prefix" $?; e2e_cleanup' EXIT
export WINEPREFIX="$prefix"
winpath() { echo "Z:${1//\//\\}"; }
"$WINE" regedit /S "$(winpath "$store")" || fail "regedit refused the store file"
"$WINE" regedit /S "$(winpath "$E2E_TMP/lf.reg")" || fail "regedit refused the LF file"

bin=$(printf 'AB%.0s' {1..100})
for key in Osterlin OsterlinLF; do
  out=$("$WINE" reg query "HKCU\\Software\\Tarnwick\\$key" 2>"$E2E_TMP/reg.err") ||
    fail "reg query $key: status $?: $out$(cat "$E2E_TMP/reg.err")"
  out=${out//$'\r'/}
  for line in \
    "    Program    REG_SZ    /opt/Osterlin/Osterlin" \
    "    Top    REG_SZ    330" \
    "    Left    REG_SZ    -8" \
    "    Quote    REG_SZ    say \"hi\" C:\\dir\\ =[x]  " \
    "    Lines    REG_SZ    a"$'\n'"b" \
    "    Dword    REG_DWORD    0x12345678" \
    "    Expand    REG_EXPAND_SZ    %PATH%" \
    "    Bin    REG_BINARY    $bin"; do
    [[ $'\n'"$out"$'\n' == *$'\n'"$line"$'\n'* ]] || fail "$key: no line '$line' in:"$'\n'"$out"
  done
done
echo "PASS"
