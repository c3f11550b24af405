# shellcheck shell=bash
# Shared set-up of the cfgmerge end-to-end tests: a runner for cfgmerge (a
# CFGMERGE ending in .exe runs under Wine, in a fresh prefix, on the same
# folders seen through Wine's Z: drive), a fresh copy of the example folder
# and the bytes the merge must give it. Source it with CFGMERGE and
# EXAMPLES_DIR set as `cfgmerge` and `examples`.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [[ $cfgmerge == *.exe ]]; then
  source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env"
  WINEPREFIX=$(wine_new_prefix)
  export WINEPREFIX
  trap 'wine_drop_prefix "$WINEPREFIX" $?; e2e_cleanup' EXIT
  native_path() { printf 'Z:%s' "${1//\//\\}"; }
  run() { "$WINE" "$cfgmerge" "$@"; }
else
  native_path() { printf '%s' "$1"; }
  run() { "$cfgmerge" "$@"; }
fi

# run_in DIR ARGS...: runs cfgmerge in DIR; sets status, out and err.
run_in() {
  local dir=$1
  shift
  status=0
  (cd "$dir" && run "$@") >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  out=$(tr -d '\r' <"$E2E_TMP/out")
  err=$(tr -d '\r' <"$E2E_TMP/err")
}

expect_status() {
  [[ $status == "$1" ]] || fail "$2: exit status $status, expected $1 (stderr: $err)"
}

fresh_folder() {
  rm -rf "$E2E_TMP/plane"
  mkdir -p "$E2E_TMP/plane"
  cp -r "$examples/aircraft.cfg" "$examples/core.cfg" "$examples"/texture.* "$E2E_TMP/plane/"
  plane=$E2E_TMP/plane
}

# What the merge must write: the lines ahead of the first "[General]" line
# (the example has CR LF ends and nothing else special), then core.cfg.
expected=$E2E_TMP/expected.cfg
awk '/^\[General\]/ { exit } { print }' "$examples/aircraft.cfg" >"$expected"
cat "$examples/core.cfg" >>"$expected"
