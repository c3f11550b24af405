#!/usr/bin/env bash
# cfgmerge end to end on a copy of the example aircraft folder: the merge, its
# outcomes and exit statuses, --dry-run, --backup and the usage errors.
#   merge_cfgmerge.sh CFGMERGE EXAMPLES_DIR
# A CFGMERGE ending in .exe runs under Wine, in a fresh prefix, on the same
# folders seen through Wine's Z: drive.
source "$(dirname "$0")/lib.sh"
cfgmerge=${1:?usage: merge_cfgmerge.sh CFGMERGE EXAMPLES_DIR}
examples=${2:?usage: merge_cfgmerge.sh CFGMERGE EXAMPLES_DIR}

if [[ $cfgmerge == *.exe ]]; then
  source "$(dirname "$0")/../../scripts/wine-env"
  WINEPREFIX=$(wine_new_prefix)
  export WINEPREFIX
  trap 'wine_drop_prefix "$WINEPREFIX"; e2e_cleanup' EXIT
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
  cp "$examples/aircraft.cfg" "$examples/core.cfg" "$E2E_TMP/plane/"
  plane=$E2E_TMP/plane
}

# What the merge must write: the lines ahead of the first "[General]" line
# (the example has CR LF ends and nothing else special), then core.cfg.
expected=$E2E_TMP/expected.cfg
awk '/^\[General\]/ { exit } { print }' "$examples/aircraft.cfg" >"$expected"
cat "$examples/core.cfg" >>"$expected"

# The merge, by folder argument; quiet on success, no core_tmp.cfg left.
fresh_folder
run_in "$E2E_TMP" "$(native_path "$plane")"
expect_status 0 "merge"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "aircraft.cfg is not the merged text"
cmp -s "$plane/core.cfg" "$examples/core.cfg" || fail "core.cfg changed"
[[ ! -e $plane/core_tmp.cfg ]] || fail "core_tmp.cfg left behind"
[[ -z $out ]] || fail "output on success: $out"

# A second run: core.cfg begins with [General], so nothing changes.
run_in "$plane"
expect_status 0 "second run in the current folder"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "the second run changed aircraft.cfg"

# --dry-run: the figures, and nothing changed or created.
fresh_folder
run_in "$plane" --dry-run
expect_status 0 "--dry-run"
grep -q "stops at line $(($(awk '/^\[General\]/ { print NR; exit }' "$examples/aircraft.cfg")))" <<<"$out" ||
  fail "--dry-run does not name the stop line: $out"
grep -q "result: $(wc -c <"$expected") bytes" <<<"$out" || fail "--dry-run total is wrong: $out"
cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "--dry-run changed aircraft.cfg"
[[ ! -e $plane/core_tmp.cfg ]] || fail "--dry-run created core_tmp.cfg"

# --backup: the old text kept byte for byte, then the merge.
run_in "$plane" --backup .
expect_status 0 "--backup"
cmp -s "$plane/aircraft.cfg.bak" "$examples/aircraft.cfg" || fail "aircraft.cfg.bak is not the old text"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "--backup: aircraft.cfg is not the merged text"
[[ ! -e $plane/aircraft.cfg.bak.tmp ]] || fail "--backup left its temporary file"

# aircraft.cfg missing: not created, core_tmp.cfg keeps the core text, exit 1.
fresh_folder
rm "$plane/aircraft.cfg"
run_in "$plane"
expect_status 1 "aircraft.cfg missing"
grep -q "aircraft.cfg" <<<"$err" || fail "the reason does not name aircraft.cfg: $err"
[[ ! -e $plane/aircraft.cfg ]] || fail "a missing aircraft.cfg was created"
cmp -s "$plane/core_tmp.cfg" "$examples/core.cfg" || fail "core_tmp.cfg does not hold the core text"

# core.cfg missing: aircraft.cfg kept whole, core_tmp.cfg removed, exit 1.
fresh_folder
rm "$plane/core.cfg"
run_in "$plane"
expect_status 1 "core.cfg missing"
grep -q "core.cfg" <<<"$err" || fail "the reason does not name core.cfg: $err"
cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "aircraft.cfg changed without core.cfg"
[[ ! -e $plane/core_tmp.cfg ]] || fail "core_tmp.cfg left without core.cfg"

# A folder that does not exist.
run_in "$E2E_TMP" "$(native_path "$E2E_TMP/no-such-folder")"
expect_status 1 "missing folder"
grep -q "no-such-folder" <<<"$err" || fail "the reason does not name the folder: $err"

# Usage errors, help and version.
run_in "$E2E_TMP" --frobnicate
expect_status 2 "unknown option"
grep -q -- "--frobnicate" <<<"$err" || fail "unknown option not named: $err"
run_in "$E2E_TMP" one two
expect_status 2 "two folders"
run_in "$E2E_TMP" --help
expect_status 0 "--help"
grep -q "^Usage: cfgmerge" <<<"$out" || fail "--help: $out"
run_in "$E2E_TMP" --version
expect_status 0 "--version"
grep -Eq "^cfgmerge .*[0-9]+\.[0-9]+\.[0-9]+$" <<<"$out" || fail "--version: $out"

echo "cfgmerge end to end: all passed"
