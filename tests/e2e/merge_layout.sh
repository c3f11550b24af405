#!/usr/bin/env bash
# cfgmerge --layout and the refresh of a package of the newer simulators (a
# folder with manifest.json and layout.json) end to end, on real folders:
# - the text --layout writes for a tree with exact bytes, and for a table of
#   trees what package_lib.sh works out from the files (names with blanks,
#   in Cyrillic and Japanese, in an order that only a sort by bytes gives,
#   _CVT_ at the root and deeper, a .bak, empty folders and files, a linked
#   file and folder); manifest.json's total_package_size, or no write
#   without the key; the package root found from a folder within it; a
#   second run writing nothing;
# - examples/community-package: its layout.json and manifest.json list and
#   count its files;
# - the refresh after --add, --remove, --backup and --restore, --no-layout,
#   --dry-run, and nothing at all outside a package; --check's findings in
#   a stale package;
# - refusals, with exit status 1 and both files as they were: no
#   manifest.json, one that is not JSON, a linked folder that loops, a
#   layout.json that is a folder, and under Wine a layout.json or
#   manifest.json held open by another program (--add then changes nothing,
#   and goes in once the file is let go);
# - a package deeper than 260 characters, and one named in Cyrillic and
#   Japanese; under Wine, the Linux build's text for one tree is the
#   Windows build's.
#   merge_layout.sh CFGMERGE EXAMPLES_DIR [HOLD_OPEN.EXE LINUX_CFGMERGE]
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh), with
# HOLD_OPEN.EXE to hold files open and the Linux build to compare with.
usage="usage: merge_layout.sh CFGMERGE EXAMPLES_DIR [HOLD_OPEN.EXE LINUX_CFGMERGE]"
cfgmerge=${1:?$usage}
examples=${2:?$usage}
hold_open=${3:-}
linux_cfgmerge=${4:-}
# Wine reads file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/merge_lib.sh"
# shellcheck source=package_lib.sh
source "$(dirname "$0")/package_lib.sh"
windows=false
[[ $cfgmerge == *.exe ]] && windows=true
if $windows && [[ -z $hold_open || -z $linux_cfgmerge ]]; then
  fail "$usage (under Wine both are needed)"
fi

readonly AIRCRAFT='SimObjects/Airplanes/Halvard HV-24 Liveries'

# file_id FILE: which file FILE is and when it was last written.
file_id() { stat -c '%i %y' "$1"; }

# keep PKG: PKG's layout.json and manifest.json as they are now, to compare
# with (unchanged, unwritten).
keep() {
  kept=$E2E_TMP/kept
  rm -rf "$kept" && mkdir -p "$kept"
  cp -a "$1/layout.json" "$1/manifest.json" "$kept/" 2>/dev/null || true
  kept_ids=$(file_id "$1/layout.json" 2>/dev/null; file_id "$1/manifest.json" 2>/dev/null || true)
}
# as_kept WHAT PKG: layout.json and manifest.json hold the bytes keep saw,
# and nothing of cfgmerge's is left beside them. unwritten WHAT PKG: also
# the same files, never written.
as_kept() {
  local file
  for file in layout.json manifest.json; do
    [[ ! -e $kept/$file ]] || diff -r "$kept/$file" "$2/$file" >/dev/null || fail "$1: $file changed"
  done
  no_leftovers "$1" "$2"
}
unwritten() {
  as_kept "$@"
  [[ $(file_id "$2/layout.json" 2>/dev/null; file_id "$2/manifest.json" 2>/dev/null || true) == "$kept_ids" ]] ||
    fail "$1: layout.json or manifest.json was written"
}
# no_leftovers WHAT DIR: no temp or lock file of cfgmerge's anywhere under DIR.
no_leftovers() {
  local left
  left=$(find "$2" -name '*.tmp' -o -name '*.lock' -o -name '*_tmp*')
  [[ -z $left ]] || fail "$1: left behind: $left"
}

# quiet WHAT: the run ended with 0 and printed nothing.
quiet() {
  expect_status 0 "$1"
  [[ -z $out && -z $err ]] || fail "$1: printed '$out', stderr '$err'"
}

# layout DIR...: `cfgmerge --layout` on the folders, run from $E2E_TMP.
layout() {
  local args=() dir
  for dir in "$@"; do args+=("$(native_path "$dir")"); done
  run_in "$E2E_TMP" --layout "${args[@]}"
}

# new_package DIR [MANIFEST]: an empty package at DIR: a manifest.json
# holding MANIFEST (by default one with a total_package_size) and an empty
# layout.json.
sized_manifest='{
  "title": "A test package",
  "total_package_size": "00000000000000000000",
  "creator": "Tarnwick"
}
'
new_package() {
  rm -rf "$1"
  mkdir -p "$1"
  printf '%s' "${2:-$sized_manifest}" >"$1/manifest.json"
  printf '{\n  "content": []\n}\n' >"$1/layout.json"
}

# --- The text, byte for byte ------------------------------------------------
# Two files of known sizes and dates, one in a folder: the exact text, and
# the total: both files, manifest.json and the layout itself.
pkg=$E2E_TMP/exact
new_package "$pkg"
mkdir -p "$pkg/Folder"
printf 'abc' >"$pkg/b.txt"
: >"$pkg/Folder/empty.bin"
touch -d '2024-01-02 03:04:05.1234567 UTC' "$pkg/b.txt"
touch -d '1999-12-31 23:59:59 UTC' "$pkg/Folder/empty.bin"
layout "$pkg"
quiet "--layout, two files"
want='{
  "content": [
    {
      "path": "Folder/empty.bin",
      "size": 0,
      "date": 125911583990000000
    },
    {
      "path": "b.txt",
      "size": 3,
      "date": 133486382451234567
    }
  ]
}'
[[ $(cat "$pkg/layout.json") == "$want" && $(tail -c 1 "$pkg/layout.json" | od -An -c) == *'\n'* ]] ||
  fail "--layout, two files: layout.json holds
$(od -c "$pkg/layout.json" | head -n 30)"
[[ $(head -c 3 "$pkg/layout.json") == '{'$'\n'' ' ]] || fail "--layout, two files: a byte order mark"
total=$(($(stat -c %s "$pkg/layout.json") + $(stat -c %s "$pkg/manifest.json") + 3))
grep -q "\"total_package_size\": \"$(printf '%020d' "$total")\"" "$pkg/manifest.json" ||
  fail "--layout, two files: manifest.json holds $(cat "$pkg/manifest.json"), total $total"
expect_true_package "--layout, two files" "$pkg"

# --- The table of trees -----------------------------------------------------
# tree_* DIR: fills the package DIR one way.
tree_empty() { :; }
tree_names() {
  # Blanks, Cyrillic and Japanese; upper case before lower, ASCII before
  # the rest, "a" before "a b" before "a/...": the order of the bytes.
  mkdir -p "$1/Самолёт/日本語 テクスチャ" "$1/a" "$1/B"
  printf 'x' >"$1/Самолёт/日本語 テクスチャ/機体.dds"
  printf 'yy' >"$1/Самолёт/Ёлка.cfg"
  printf 'zzz' >"$1/a b"
  printf 'z' >"$1/a/inner"
  printf 'Z' >"$1/B/Upper"
  printf '~' >"$1/~tilde"
  printf '_' >"$1/_under"
  printf 'é' >"$1/é.txt"
}
tree_left_out() {
  # _CVT_ at the root is left out, files and folders; deeper it is not;
  # nor is a .bak, an empty file or anything but the root's two files.
  mkdir -p "$1/_CVT_/deep" "$1/_CVT_x" "$1/sub/_CVT_" "$1/sub/empty folder"
  printf 'c' >"$1/_CVT_/deep/file"
  printf 'c' >"$1/_CVT_x/file"
  printf 'c' >"$1/_CVT_file"
  printf 'kept' >"$1/sub/_CVT_/file"
  printf 'old' >"$1/sub/aircraft.cfg.bak"
  : >"$1/sub/zero"
  printf '{}' >"$1/sub/layout.json"
  printf '{}' >"$1/sub/manifest.json"
}
tree_links() {
  # Linked: a file (its target's size and date) and a folder (followed).
  mkdir -p "$E2E_TMP/elsewhere$2/folder"
  printf 'target of a link' >"$E2E_TMP/elsewhere$2/file"
  printf 'in a linked folder' >"$E2E_TMP/elsewhere$2/folder/inside"
  touch -d '2020-06-01 12:00:00 UTC' "$E2E_TMP/elsewhere$2/file"
  ln -s "$E2E_TMP/elsewhere$2/file" "$1/linked file"
  ln -s "$E2E_TMP/elsewhere$2/folder" "$1/linked folder"
}
tree_deep() {
  local d=$1 i
  for i in $(seq 1 12); do d+="/level $i"; done
  mkdir -p "$d"
  printf 'deep' >"$d/file.txt"
}
# Names Windows cannot have (" and \) stay on Linux.
tree_escaped() {
  printf 'q' >"$1/quote\"s"
  printf 'b' >"$1/back\\slash"
  printf 't' >"$1/tab"$'\t'"name"
}
read -r -d '' trees <<'EOF' || true
empty | tree_empty
names | tree_names
left out | tree_left_out
links | tree_links
deep | tree_deep
escaped | tree_escaped
EOF
row=0
while IFS='|' read -r name tree; do
  name=${name% } tree=${tree# }
  row=$((row + 1))
  [[ $tree != tree_escaped ]] || ! $windows || continue
  pkg=$E2E_TMP/tree$row
  new_package "$pkg"
  $tree "$pkg" "$row"
  layout "$pkg"
  quiet "--layout, $name"
  expect_true_package "--layout, $name" "$pkg"
  no_leftovers "--layout, $name" "$pkg"
  # Stable: a second run, from a folder within the package or from the root
  # itself with no folder named, writes nothing.
  keep "$pkg"
  mkdir -p "$pkg/within/deeper"
  layout "$pkg/within/deeper"
  quiet "--layout again, $name"
  unwritten "--layout again, $name" "$pkg"
  run_in "$pkg" --layout
  quiet "--layout in the package, $name"
  unwritten "--layout in the package, $name" "$pkg"
  rm -r "$pkg/within"
  # Without total_package_size, manifest.json is not touched.
  new_package "$pkg" $'{ "title" : "no size",\n\t"creator":"Tarnwick" }'
  $tree "$pkg" "$row.2"
  keep "$pkg"
  layout "$pkg"
  quiet "--layout without total_package_size, $name"
  layout_of "$pkg" | cmp -s - "$pkg/layout.json" || fail "--layout without total_package_size, $name: layout.json"
  cmp -s "$kept/manifest.json" "$pkg/manifest.json" || fail "--layout without total_package_size, $name: manifest.json changed"
  [[ $(file_id "$pkg/manifest.json") == "$(sed -n 2p <<<"$kept_ids")" ]] ||
    fail "--layout without total_package_size, $name: manifest.json was written"
done <<<"$trees"

# A package named in Cyrillic and Japanese, and one deeper than 260
# characters (as Windows counts its path, Z:\... under Wine), with files
# deeper still; several folders in one run.
odd="$E2E_TMP/Пакет ливрей 日本"
new_package "$odd"
tree_names "$odd"
long=$E2E_TMP/long
for _ in $(seq 1 12); do long+="/a folder of twenty c"; done
((${#long} > 262)) || fail "the long folder has ${#long} characters"
new_package "$long"
tree_deep "$long"
layout "$odd" "$long"
quiet "--layout, two packages beyond ASCII and 260 characters"
expect_true_package "--layout, a package named beyond ASCII" "$odd"
expect_true_package "--layout, a package deeper than 260 characters" "$long"

# --- The example package ----------------------------------------------------
# Copied, its files have other dates; its sizes are those its layout.json
# lists, and manifest.json counts them.
example=$E2E_TMP/example
rm -rf "$example" && cp -r "$examples/community-package" "$example"
keep "$example"
layout "$example/$AIRCRAFT"
quiet "--layout, the example package"
expect_true_package "--layout, the example package" "$example"
diff <(masked "$kept/layout.json") <(masked "$example/layout.json") >"$E2E_TMP/diff" ||
  fail "examples/community-package/layout.json does not list its files: $(cat "$E2E_TMP/diff")"
cmp -s "$kept/manifest.json" "$example/manifest.json" ||
  fail "examples/community-package/manifest.json does not count its files"
run_in "$example/$AIRCRAFT" --check
quiet "--check, the example package"

# --- The refresh --------------------------------------------------------------
aircraft=$example/$AIRCRAFT
found=$E2E_TMP/found
rm -rf "$found" && cp -a "$example" "$found"
livery=$E2E_TMP/livery.cfg
printf '[FLTSIM.0]\r\ntitle = "Refresh Test"\r\ntexture = "REFRESH"\r\n' >"$livery"
mkdir -p "$aircraft/texture.REFRESH"
printf 'new' >"$aircraft/texture.REFRESH/texture.cfg"
# --no-layout: aircraft.cfg changes, and nothing else.
keep "$example"
run_in "$E2E_TMP" --add livery.cfg --no-layout "$(native_path "$aircraft")"
quiet "--add --no-layout"
unwritten "--add --no-layout" "$example"
cmp -s "$found/$AIRCRAFT/aircraft.cfg" "$aircraft/aircraft.cfg" && fail "--add --no-layout: aircraft.cfg unchanged"
cp "$aircraft/aircraft.cfg" "$E2E_TMP/added.cfg"
# --check finds the package stale: a file it does not list, a size that
# differs; --no-layout leaves it unchecked.
run_in "$aircraft" --check
expect_status 1 "--check, a stale package"
findings="$out$err"
for finding in \
  "$(native_path "$example/layout.json"): lists \"$AIRCRAFT/aircraft.cfg\" with $(stat -c %s "$found/$AIRCRAFT/aircraft.cfg") bytes; it has $(stat -c %s "$aircraft/aircraft.cfg")" \
  "$(native_path "$example/layout.json"): does not list \"$AIRCRAFT/texture.REFRESH/texture.cfg\""; do
  [[ $findings == *"$finding"* ]] || fail "--check, a stale package: no finding '$finding' in: $findings"
done
run_in "$aircraft" --check --no-layout
quiet "--check --no-layout, a stale package"
run_in "$E2E_TMP" --remove 'Refresh Test' --no-layout "$(native_path "$aircraft")"
quiet "--remove --no-layout"
unwritten "--remove --no-layout" "$example"
# --dry-run: nothing written; what the layout would gain is said.
run_in "$E2E_TMP" --add livery.cfg --dry-run "$(native_path "$aircraft")"
expect_status 0 "--add --dry-run"
[[ $out == *layout.json* && $out == *texture.REFRESH/texture.cfg* ]] ||
  fail "--add --dry-run: does not say what layout.json would gain: $out"
unwritten "--add --dry-run" "$example"
cmp -s "$found/$AIRCRAFT/aircraft.cfg" "$aircraft/aircraft.cfg" || fail "--add --dry-run: aircraft.cfg changed"
# --add and --remove: the package true after each, and in the end as found
# but for the dates of the files that were rewritten.
run_in "$E2E_TMP" --add livery.cfg "$(native_path "$aircraft")"
quiet "--add"
cmp -s "$E2E_TMP/added.cfg" "$aircraft/aircraft.cfg" || fail "--add: aircraft.cfg is not as with --no-layout"
expect_true_package "--add" "$example"
no_leftovers "--add" "$example"
run_in "$E2E_TMP" --remove 'Refresh Test' "$(native_path "$aircraft")"
quiet "--remove"
expect_true_package "--remove" "$example"
rm -r "$aircraft/texture.REFRESH"
layout "$aircraft"
quiet "--layout after the texture folder went"
diff -r -x layout.json "$found" "$example" >"$E2E_TMP/diff" || fail "--add, --remove: the package changed: $(cat "$E2E_TMP/diff")"
diff <(masked "$found/layout.json") <(masked "$example/layout.json") >"$E2E_TMP/diff" ||
  fail "--add, --remove: layout.json changed: $(cat "$E2E_TMP/diff")"
# --backup lists aircraft.cfg.bak, --restore takes it out again.
cp "$examples/newer-generation/core.cfg" "$aircraft/core.cfg"
run_in "$E2E_TMP" --backup --keep-liveries "$(native_path "$aircraft")"
expect_status 0 "--backup --keep-liveries"
[[ -f $aircraft/aircraft.cfg.bak ]] || fail "--backup: no aircraft.cfg.bak"
expect_true_package "--backup --keep-liveries" "$example"
grep -q '"path": "SimObjects/Airplanes/Halvard HV-24 Liveries/aircraft.cfg.bak"' "$example/layout.json" ||
  fail "--backup: aircraft.cfg.bak is not listed"
run_in "$E2E_TMP" --restore "$(native_path "$aircraft")"
quiet "--restore"
expect_true_package "--restore" "$example"
rm "$aircraft/core.cfg"
layout "$aircraft"
quiet "--layout after core.cfg went"
diff -r -x layout.json "$found" "$example" >"$E2E_TMP/diff" || fail "--backup, --restore: the package changed: $(cat "$E2E_TMP/diff")"

# Outside a package nothing of it: a manifest.json alone is no package, and
# a layout.json alone neither; the --add prints what it prints anywhere.
for alone in manifest.json layout.json; do
  plain=$E2E_TMP/plain
  rm -rf "$plain" && mkdir -p "$plain/$AIRCRAFT" && cp -a "$found/$alone" "$plain/"
  cp "$found/$AIRCRAFT/aircraft.cfg" "$plain/$AIRCRAFT/"
  mkdir -p "$plain/$AIRCRAFT/texture.REFRESH"
  keep "$plain"
  run_in "$E2E_TMP" --add livery.cfg "$(native_path "$plain/$AIRCRAFT")"
  quiet "--add beside a $alone alone"
  [[ ! -e $plain/layout.json || ! -e $plain/manifest.json ]] || fail "--add beside a $alone alone: made the other"
  cmp -s "$found/$alone" "$plain/$alone" || fail "--add beside a $alone alone: it changed"
done

# --- Refusals: exit status 1, the file named, both files as they were -------
# refused WHAT PATTERN ARGS...: cfgmerge ARGS... on $pkg ends with 1, its
# stderr matching PATTERN, and leaves both files and aircraft.cfg with the
# bytes they had.
refused() {
  local what=$1 pattern=$2
  shift 2
  keep "$pkg"
  [[ -f $pkg/$AIRCRAFT/aircraft.cfg ]] && cp "$pkg/$AIRCRAFT/aircraft.cfg" "$E2E_TMP/refused.cfg"
  run_in "$E2E_TMP" "$@"
  expect_status 1 "$what"
  # shellcheck disable=SC2053  # the pattern is a glob
  [[ $err == $pattern ]] || fail "$what: stderr '$err'"
  as_kept "$what" "$pkg"
  [[ ! -f $pkg/$AIRCRAFT/aircraft.cfg ]] || cmp -s "$E2E_TMP/refused.cfg" "$pkg/$AIRCRAFT/aircraft.cfg" ||
    fail "$what: aircraft.cfg changed"
}
# refusal_package: the example package, with a texture folder more than its
# layout lists, so that a refresh would change layout.json and manifest.json.
refusal_package() {
  pkg=$E2E_TMP/refusal
  rm -rf "$pkg" && cp -a "$found" "$pkg"
  mkdir -p "$pkg/$AIRCRAFT/texture.REFRESH"
  printf 'new' >"$pkg/$AIRCRAFT/texture.REFRESH/texture.cfg"
}
# No manifest.json at or above the folder.
pkg=$E2E_TMP/no-manifest
rm -rf "$pkg" && mkdir -p "$pkg/inner"
refused "--layout, no manifest.json" "cfgmerge: *manifest.json*" --layout "$(native_path "$pkg/inner")"
[[ ! -e $pkg/layout.json && ! -e $pkg/inner/layout.json ]] || fail "--layout, no manifest.json: made a layout.json"
# A manifest.json that is not JSON.
refusal_package
printf '{ "title": "broken", ' >"$pkg/manifest.json"
refused "--layout, manifest.json not JSON" "*manifest.json*" --layout "$(native_path "$pkg")"
refused "--add, manifest.json not JSON" "*manifest.json*" --add livery.cfg "$(native_path "$pkg/$AIRCRAFT")"
# A linked folder that leads back up: a loop, refused.
refusal_package
ln -s .. "$pkg/$AIRCRAFT/texture.REFRESH/up"
refused "--layout, a linked folder that loops" "*up*" --layout "$(native_path "$pkg")"
# A folder where layout.json should be.
refusal_package
rm "$pkg/layout.json" && mkdir -p "$pkg/layout.json/inside"
refused "--layout, layout.json a folder" "*layout.json*" --layout "$(native_path "$pkg")"
if $windows; then
  # Held open by another program, sharing reading and writing, as a running
  # simulator holds it. Wine's services of the prefix start with its first
  # program and live on: started before the holder, they keep nothing of it.
  run --version >/dev/null 2>&1 || true
  hold() {  # FILE: another program holds it open until release
    : >"$E2E_TMP/held"
    exec {holder}> >(exec "$WINE" "$hold_open" "$(native_path "$1")" >"$E2E_TMP/held" 2>&1)
    holder_pid=$!
    E2E_PIDS+=("$holder_pid")
    held() { grep -q '^open' "$E2E_TMP/held"; }
    wait_for 120 held || fail "$1 could not be held open: $(cat "$E2E_TMP/held"); $(wine_server_state "$WINEPREFIX")"
  }
  release() {
    exec {holder}>&-
    holder_ended() { ! process_alive "$holder_pid"; }
    wait_for 120 holder_ended || fail "the holder of a file did not end: $(wine_server_state "$WINEPREFIX")"
  }
  for file in layout.json manifest.json; do
    refusal_package
    hold "$pkg/$file"
    refused "--layout, $file held" "*$file*" --layout "$(native_path "$pkg")"
    # A write asks first whether the refresh could be made: with the file
    # held it fails the run before aircraft.cfg changes, and the package's
    # files are as they were; once the file is let go the add goes in, and
    # its refresh makes the package true.
    keep "$pkg"
    cp "$pkg/$AIRCRAFT/aircraft.cfg" "$E2E_TMP/before-held.cfg"
    run_in "$E2E_TMP" --add livery.cfg "$(native_path "$pkg/$AIRCRAFT")"
    expect_status 1 "--add, $file held"
    [[ $err == *"$(native_path "$pkg/$file")"* ]] || fail "--add, $file held: stderr '$err'"
    as_kept "--add, $file held" "$pkg"
    cmp -s "$E2E_TMP/before-held.cfg" "$pkg/$AIRCRAFT/aircraft.cfg" || fail "--add, $file held: aircraft.cfg changed"
    release
    run_in "$E2E_TMP" --add livery.cfg "$(native_path "$pkg/$AIRCRAFT")"
    quiet "--add once $file is let go"
    cmp -s "$E2E_TMP/added.cfg" "$pkg/$AIRCRAFT/aircraft.cfg" || fail "--add once $file is let go: aircraft.cfg lacks the livery"
    expect_true_package "--add once $file is let go" "$pkg"
  done

  # The Linux build writes for one tree what the Windows build writes: on
  # two copies with the same dates, and each finding nothing to change in
  # what the other wrote.
  for tree in tree_names tree_left_out tree_deep; do
    new_package "$E2E_TMP/cross-linux"
    $tree "$E2E_TMP/cross-linux"
    rm -rf "$E2E_TMP/cross-windows" && cp -a "$E2E_TMP/cross-linux" "$E2E_TMP/cross-windows"
    "$linux_cfgmerge" --layout "$E2E_TMP/cross-linux" || fail "the Linux build's --layout, $tree"
    layout "$E2E_TMP/cross-windows"
    quiet "the Windows build's --layout, $tree"
    cmp -s "$E2E_TMP/cross-linux/layout.json" "$E2E_TMP/cross-windows/layout.json" ||
      fail "$tree: the builds' layouts differ: $(diff "$E2E_TMP/cross-linux/layout.json" "$E2E_TMP/cross-windows/layout.json")"
    cmp -s "$E2E_TMP/cross-linux/manifest.json" "$E2E_TMP/cross-windows/manifest.json" ||
      fail "$tree: the builds' manifests differ"
    pkg=$E2E_TMP/cross-linux
    keep "$pkg"
    layout "$pkg"
    quiet "the Windows build on the Linux build's layout, $tree"
    unwritten "the Windows build on the Linux build's layout, $tree" "$pkg"
    pkg=$E2E_TMP/cross-windows
    keep "$pkg"
    "$linux_cfgmerge" --layout "$pkg" || fail "the Linux build on the Windows build's layout, $tree"
    unwritten "the Linux build on the Windows build's layout, $tree" "$pkg"
  done
fi

echo "cfgmerge --layout and the refresh end to end: all passed"
