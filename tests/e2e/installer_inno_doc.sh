#!/usr/bin/env bash
# The Inno Setup lines that a page shows are the tested scripts' lines: each
# ```iss block of DOC, cut where it leaves lines out (a line "; ..." or
# "{ ... }"), must stand in one of the SCRIPTs as it is, line for line and in
# that order. Fails naming the first piece of a block that no script holds.
#   installer_inno_doc.sh DOC SCRIPT...
usage="usage: installer_inno_doc.sh DOC SCRIPT..."
doc=${1:?$usage}
shift
(($# > 0)) || { echo "$usage" >&2; exit 2; }
source "$(dirname "$0")/lib.sh"

python3 - "$doc" "$@" <<'PYTHON' || fail "$doc shows Inno Setup lines that no tested script holds"
import re
import sys

doc, scripts = sys.argv[1], sys.argv[2:]
texts = {path: open(path, encoding="utf-8").read().splitlines() for path in scripts}
elision = re.compile(r"^\s*(; \.\.\..*|\{ \.\.\..*\})$")

def pieces(lines):
    piece = []
    for line in lines:
        if elision.match(line):
            if piece:
                yield piece
            piece = []
        else:
            piece.append(line)
    if piece:
        yield piece

def held(piece, lines):
    return any(lines[i:i + len(piece)] == piece for i in range(len(lines) - len(piece) + 1))

blocks, block = [], None
for number, line in enumerate(open(doc, encoding="utf-8").read().splitlines(), 1):
    if block is None and line == "```iss":
        block = (number, [])
    elif block is not None and line == "```":
        blocks.append(block)
        block = None
    elif block is not None:
        block[1].append(line)
if not blocks:
    sys.exit(f"{doc}: no ```iss block")
bad = 0
for number, lines in blocks:
    for piece in pieces(lines):
        if not any(held(piece, text) for text in texts.values()):
            print(f"{doc}:{number}: the block's lines from '{piece[0]}' stand in no script:", file=sys.stderr)
            print("\n".join("  " + line for line in piece), file=sys.stderr)
            bad += 1
            break
sys.exit(1 if bad else 0)
PYTHON
echo "PASS"
