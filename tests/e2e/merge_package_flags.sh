#!/usr/bin/env bash
# What cfgmerge's write modes do around a package, as a command:
# - outside a package (no folder at or above with both manifest.json and
#   layout.json) a merge prints what it always did and makes no file more;
# - in one, --no-layout leaves layout.json and manifest.json byte for byte,
#   and without it the merge lists the rebuilt aircraft.cfg with its size;
# - a manifest.json that is not JSON is refused before anything is written.
#   merge_package_flags.sh CFGMERGE EXAMPLES_DIR
cfgmerge=${1:?usage: merge_package_flags.sh CFGMERGE EXAMPLES_DIR}
examples=${2:?usage: merge_package_flags.sh CFGMERGE EXAMPLES_DIR}
source "$(dirname "$0")/merge_lib.sh"

# A package whose aircraft folder is the example's, with a stale layout.
fresh_package() {
  rm -rf "$E2E_TMP/pkg"
  mkdir -p "$E2E_TMP/pkg/SimObjects/Airplanes"
  fresh_folder
  mv "$plane" "$E2E_TMP/pkg/SimObjects/Airplanes/plane"
  plane=$E2E_TMP/pkg/SimObjects/Airplanes/plane
  printf '{\n  "title": "Plane",\n  "total_package_size": "00000000000000000000"\n}\n' \
    >"$E2E_TMP/pkg/manifest.json"
  printf '{"content": []}\n' >"$E2E_TMP/pkg/layout.json"
  cp "$E2E_TMP/pkg/manifest.json" "$E2E_TMP/manifest.before"
  cp "$E2E_TMP/pkg/layout.json" "$E2E_TMP/layout.before"
}

# --- Outside a package: not a byte, not a message more -------------------------
fresh_folder
# manifest.json alone above the folder makes no package for a write.
printf '{"total_package_size": "0"}' >"$E2E_TMP/manifest.json"
run_in "$plane" --verbose
expect_status 0 "merge outside a package"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "outside a package: aircraft.cfg is not the merge"
[[ $out != *layout.json* && $err != *layout.json* ]] || fail "outside a package: $out $err"
[[ $(ls "$plane" | sort | tr '\n' ' ') == "$(ls "$examples" | grep -E '^(aircraft|core)\.cfg$|^texture\.' | sort | tr '\n' ' ')" ]] ||
  fail "outside a package: files made: $(ls "$plane")"
[[ $(cat "$E2E_TMP/manifest.json") == '{"total_package_size": "0"}' ]] || fail "a lone manifest.json changed"
rm "$E2E_TMP/manifest.json"

# --- --no-layout -----------------------------------------------------------------
fresh_package
run_in "$plane" --no-layout
expect_status 0 "merge --no-layout"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "--no-layout: aircraft.cfg is not the merge"
cmp -s "$E2E_TMP/pkg/layout.json" "$E2E_TMP/layout.before" || fail "--no-layout: layout.json changed"
cmp -s "$E2E_TMP/pkg/manifest.json" "$E2E_TMP/manifest.before" || fail "--no-layout: manifest.json changed"
run_in "$plane" --check --no-layout
[[ $out != *layout.json* ]] || fail "--check --no-layout looked at layout.json: $out"
run_in "$E2E_TMP/pkg" --layout --no-layout
expect_status 2 "--layout --no-layout"

# --- The refresh, and --check after it ----------------------------------------------
run_in "$plane" --check
[[ $out == *'layout.json: does not list "SimObjects/Airplanes/plane/aircraft.cfg"'* ]] ||
  fail "--check finds no stale layout: $out"
run_in "$plane"
expect_status 0 "merge in a package"
size=$(stat -c %s "$plane/aircraft.cfg")
grep -qF '"path": "SimObjects/Airplanes/plane/aircraft.cfg",' "$E2E_TMP/pkg/layout.json" &&
  grep -qF "\"size\": $size," "$E2E_TMP/pkg/layout.json" || fail "layout.json: $(cat "$E2E_TMP/pkg/layout.json")"
! cmp -s "$E2E_TMP/pkg/manifest.json" "$E2E_TMP/manifest.before" || fail "the total was not set"
run_in "$plane" --check
[[ $out != *layout.json* ]] || fail "--check after the refresh: $out"
[[ -z $(find "$E2E_TMP/pkg" -name '*.tmp' -o -name '*.lock') ]] || fail "left: $(find "$E2E_TMP/pkg")"

# --- A manifest.json that is not JSON: refused, nothing written -------------------
fresh_package
printf '{"title": ' >"$E2E_TMP/pkg/manifest.json"
cp "$plane/aircraft.cfg" "$E2E_TMP/aircraft.before"
run_in "$plane" --backup
expect_status 1 "a manifest.json that is not JSON"
[[ $err == "cfgmerge: $(native_path "$E2E_TMP/pkg/manifest.json"): is not JSON that can be read ("* ]] ||
  fail "not JSON: $err"
cmp -s "$plane/aircraft.cfg" "$E2E_TMP/aircraft.before" || fail "not JSON: aircraft.cfg changed"
[[ ! -e $plane/aircraft.cfg.bak ]] || fail "not JSON: a backup was made"
cmp -s "$E2E_TMP/pkg/layout.json" "$E2E_TMP/layout.before" || fail "not JSON: layout.json changed"
echo "cfgmerge around packages: all checks passed"
