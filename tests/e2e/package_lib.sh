# shellcheck shell=bash
# What a package of the newer simulators (a folder with manifest.json and
# layout.json) must hold after cfgmerge has written in it, worked out here
# from the files themselves, with the tools of this machine rather than
# cfgmerge's own code: the layout.json text of a tree, the total_package_size
# of its manifest.json, and the layout with its dates masked, for comparing
# trees whose files were written at other times. Source it.

# The Windows FILETIME of the Unix epoch: 100 ns ticks since 1601-01-01 UTC.
readonly FILETIME_1970=116444736000000000

# json_string TEXT: TEXT as a JSON string, escaped where JSON requires it
# and nowhere else (UTF-8 stays as it is, and so does /).
json_string() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//$'\t'/\\t}
  s=${s//$'\n'/\\n}
  s=${s//$'\r'/\\r}
  printf '"%s"' "$s"
}

# filetime FILE: FILE's last write (a link's target's) as a FILETIME.
filetime() {
  local stamp seconds fraction
  stamp=$(stat -L -c '%.9Y' -- "$1")
  seconds=${stamp%.*} fraction=${stamp#*.}
  echo $((seconds * 10000000 + 10#${fraction:0:7} + FILETIME_1970))
}

# listed_files ROOT: the files a layout of ROOT lists, one path a line
# (relative, with /), sorted by their bytes: every regular file under it
# (links followed) but layout.json and manifest.json at the root and what
# lies under a root-level name that begins with _CVT_.
listed_files() {
  (cd "$1" && find -L . -type f -printf '%P\n') |
    grep -v -x -e layout.json -e manifest.json | grep -v '^_CVT_' | LC_ALL=C sort || true
}

# layout_of ROOT: the layout.json text `cfgmerge --layout ROOT` writes.
layout_of() {
  local root=$1 path separator=''
  printf '{\n  "content": ['
  while IFS= read -r path; do
    printf '%s\n    {\n      "path": %s,\n      "size": %s,\n      "date": %s\n    }' \
      "$separator" "$(json_string "$path")" "$(stat -L -c %s -- "$root/$path")" \
      "$(filetime "$root/$path")"
    separator=,
  done < <(listed_files "$root")
  [[ -z $separator ]] || printf '\n  '
  printf ']\n}\n'
}

# package_size ROOT LAYOUT: the total_package_size of ROOT once its
# layout.json holds the file LAYOUT's bytes: the listed files, manifest.json
# and layout.json, in bytes, as 20 digits.
package_size() {
  local root=$1 total path
  total=$(stat -c %s -- "$root/manifest.json")
  total=$((total + $(stat -c %s -- "$2")))
  while IFS= read -r path; do
    total=$((total + $(stat -L -c %s -- "$root/$path")))
  done < <(listed_files "$root")
  printf '%020d' "$total"
}

# manifest_of ROOT LAYOUT: ROOT's manifest.json with its total_package_size
# what package_size gives: every other byte as it is.
manifest_of() {
  sed -E "s/(\"total_package_size\": *\")[0-9]*\"/\\1$(package_size "$1" "$2")\"/" "$1/manifest.json"
}

# masked FILE: a layout.json's text with every date 0.
masked() {
  sed -E 's/^( *"date": )[0-9]+/\10/' "$1"
}

# expect_true_package WHAT ROOT: ROOT's layout.json lists its files as they
# are, and its manifest.json's total_package_size adds them up.
expect_true_package() {
  local want=$E2E_TMP/want_layout.json
  layout_of "$2" >"$want"
  cmp -s "$want" "$2/layout.json" ||
    fail "$1: layout.json is not the package's: $(diff "$want" "$2/layout.json")"
  manifest_of "$2" "$want" >"$E2E_TMP/want_manifest.json"
  cmp -s "$E2E_TMP/want_manifest.json" "$2/manifest.json" ||
    fail "$1: manifest.json is not the package's: $(diff "$E2E_TMP/want_manifest.json" "$2/manifest.json")"
}
