#!/usr/bin/env bash
# cfgmerge end to end on a copy of the example aircraft folder: the merge, its
# outcomes and exit statuses, --dry-run (and where it foresees a failure),
# --backup and the usage errors.
#   merge_cfgmerge.sh CFGMERGE EXAMPLES_DIR
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh).
cfgmerge=${1:?usage: merge_cfgmerge.sh CFGMERGE EXAMPLES_DIR}
examples=${2:?usage: merge_cfgmerge.sh CFGMERGE EXAMPLES_DIR}
source "$(dirname "$0")/merge_lib.sh"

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

# --dry-run where the run would fail: it says why, and changes nothing.
chmod a-w "$plane/aircraft.cfg"
run_in "$plane" --dry-run
expect_status 1 "--dry-run on a read-only aircraft.cfg"
[[ $err == "cfgmerge: would fail: "*"aircraft.cfg: is read-only" ]] ||
  fail "--dry-run on a read-only aircraft.cfg: $err"
chmod u+w "$plane/aircraft.cfg"
[[ ! -e $plane/core_tmp.cfg && ! -e $plane/aircraft.cfg.lock ]] || fail "--dry-run left files: $(ls "$plane")"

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
run_in "$E2E_TMP" --help
expect_status 0 "--help"
grep -q "^Usage: cfgmerge" <<<"$out" || fail "--help: $out"
run_in "$E2E_TMP" --version
expect_status 0 "--version"
grep -Eq "^cfgmerge .*[0-9]+\.[0-9]+\.[0-9]+$" <<<"$out" || fail "--version: $out"

echo "cfgmerge end to end: all passed"
