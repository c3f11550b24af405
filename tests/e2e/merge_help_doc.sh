#!/usr/bin/env bash
# The help that docs/cfgmerge.md shows is the help cfgmerge prints: fails,
# showing the difference, when the page's block and `cfgmerge --help` differ.
# With --update it writes the block afresh instead (scripts/update-cfgmerge-doc).
#   merge_help_doc.sh [--update] CFGMERGE DOC
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh).
update=false
if [[ ${1:-} == --update ]]; then
  update=true
  shift
fi
cfgmerge=${1:?usage: merge_help_doc.sh [--update] CFGMERGE DOC}
doc=${2:?usage: merge_help_doc.sh [--update] CFGMERGE DOC}
cfgmerge=$(realpath -- "$cfgmerge")  # it runs in a folder of the test's own
examples=$(dirname "$0")/../../examples  # merge_lib.sh computes a merge of it
source "$(dirname "$0")/merge_lib.sh"

# The block is the fenced block right after this line of the page.
marker='<!-- cfgmerge --help: written by scripts/update-cfgmerge-doc -->'
grep -qxF -- "$marker" "$doc" || fail "$doc has no line '$marker' ahead of the help block"

run_in "$E2E_TMP" --help
expect_status 0 "--help"
tr -d '\r' <"$E2E_TMP/out" >"$E2E_TMP/help"

# The page with its block made from the help, every other line as it is.
awk -v marker="$marker" -v help="$E2E_TMP/help" '
  state == "" && $0 == marker { print; state = "opening"; next }
  state == "opening" {
    if ($0 != "```") exit 1
    print
    while ((getline line < help) > 0) print line
    state = "block"
    next
  }
  state == "block" { if ($0 == "```") { print; state = "after" } next }
  { print }
  END { if (state != "after") exit 1 }
' "$doc" >"$E2E_TMP/doc" || fail "$doc: no fenced block (\`\`\` lines) right after '$marker'"

if $update; then
  cmp -s "$E2E_TMP/doc" "$doc" || cat "$E2E_TMP/doc" >"$doc"
  exit 0
fi
if ! diff -u --label "$doc" --label "cfgmerge --help in $doc" "$doc" "$E2E_TMP/doc" >&2; then
  fail "$doc does not show what cfgmerge --help prints; scripts/update-cfgmerge-doc writes it afresh"
fi
