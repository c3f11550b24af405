#!/usr/bin/env bash
# Time and peak memory of cfgmerge's livery features on aircraft.cfg files
# made to hurt them, next to a plain file of the same size:
#   repeated   95 MB of one livery section over and over, ahead of [General]
#   long       95 MB of sections whose title= and texture= are 1100 bytes
#              long (the most a kept livery can cost)
#   appended   95 MB of sections after [General], as AI traffic keeps them
#   brackets   1 GiB of lines that are only "[", ahead of [General]
#   plain      95 MB of random lines of 20 to 100 bytes, no section at all
#   many       95 MB of 1000 livery sections ("First" the first of them),
#              each with a description= of 95 kB, ahead of [General]: the
#              most --add and --remove take
# For each: cfgmerge --check, the merge, the merge with --keep-liveries,
# --add of one livery and --remove of the first one, which moves every other
# one down (on files of more than 1024 livery sections both read the whole
# file and then refuse; without "First", --remove does); with a
# second cfgmerge given (an earlier build), its --check and merge too.
#
#   bench/liveries.sh [CFGMERGE [EARLIER_CFGMERGE]]   (default: preset 'bench')
#
# The files go to a tmpfs when one is at hand (BENCH_DIR overrides); about
# 1.3 GiB, removed after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cfgmerge=${1:-}
earlier=${2:-}
if [[ -z $cfgmerge ]]; then
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target cfgmerge >/dev/null)
  cfgmerge=$root/build/bench/tools/cfgmerge
fi
cfgmerge=$(realpath "$cfgmerge")
[[ -z $earlier ]] || earlier=$(realpath "$earlier")

if [[ -n ${BENCH_DIR:-} ]]; then
  parent=$BENCH_DIR
elif [[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs ]]; then
  parent=/dev/shm
else
  parent=${TMPDIR:-/tmp}
fi
work=$(mktemp -d "$parent/osterlin-liveries.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

size=95000000
general=$'[General]\r\natc_type=OLD\r\n'
long_value=$(printf 'x%.0s' $(seq 1100))
# repeat BYTES TEXT: TEXT and an LF over and over, cut at BYTES (yes ends
# when head has had enough).
repeat() { { yes "$2" || true; } | head -c "$1"; }
{ repeat "$size" $'[fltsim.0]\r\ntitle=Livery\r\ntexture=x\r'; printf '%s' "$general"; } >repeated.cfg
{ repeat "$size" $'[fltsim.0]\r\ntitle='"$long_value"$'\r\ntexture='"$long_value"$'\r'
  printf '%s' "$general"; } >long.cfg
{ printf '[fltsim.0]\r\ntitle=First\r\n%s' "$general"
  repeat "$size" $'[fltsim.1]\r\ntitle=Livery\r\ntexture=x\r'; } >appended.cfg
{ repeat 1073741824 '['; printf '%s' "$general"; } >brackets.cfg
awk 'BEGIN {
  for (description = "d"; length(description) < 95000;) description = description description
  description = substr(description, 1, 95000)
  printf "[fltsim.0]\r\ntitle=First\r\ndescription=%s\r\n", description
  for (i = 1; i < 1000; i++) printf "[fltsim.%d]\r\ntitle=Livery %d\r\ndescription=%s\r\n", i, i, description
  printf "[General]\r\natc_type=OLD\r\n"
}' >many.cfg
awk -v size="$size" 'BEGIN {
  srand(7)
  while (n < size) {
    len = 19 + int(rand() * 81); line = ""
    for (i = 0; i < len; i++) line = line sprintf("%c", 97 + int(rand() * 26))
    print line; n += len + 1
  }
}' >plain.cfg
printf '[General]\r\natc_type=NEW\r\n' >core.cfg
printf '[fltsim.0]\r\ntitle=Polar\r\ntexture=x\r\n' >livery.cfg
mkdir texture.x

# measure LABEL FILE PROGRAM ARGS...: wall time and peak RSS of one run on a
# fresh copy of FILE as aircraft.cfg.
measure() {
  local label=$1 file=$2
  shift 2
  cp "$file" aircraft.cfg
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>&1 || true
  # (a status other than 0 adds a line before the figures)
  read -r seconds kib < <(tail -n 1 time.txt)
  printf '%-10s %-34s %8.2f s %8.1f MiB\n' "${file%.cfg}" "$label" "$seconds" \
    "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
}

echo "Results (in $work)"
for file in plain.cfg many.cfg repeated.cfg long.cfg appended.cfg brackets.cfg; do
  measure "--check" "$file" "$cfgmerge" --check .
  measure "merge" "$file" "$cfgmerge" .
  measure "merge --keep-liveries" "$file" "$cfgmerge" --keep-liveries .
  measure "--add" "$file" "$cfgmerge" --add livery.cfg .
  measure "--remove" "$file" "$cfgmerge" --remove First .
  if [[ -n $earlier ]]; then
    measure "earlier --check" "$file" "$earlier" --check .
    measure "earlier merge" "$file" "$earlier" .
  fi
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
