#!/usr/bin/env bash
# --add and --remove against the merge, each as a ratio measured in one run
# (hyperfine, the three commands taking turns on fresh copies of one file),
# target at most 1.5x the merge's wall time on each of:
#   plain     95 MB: one livery ("First"), then 95 MB of random CR LF lines
#             in a section of their own, then [General]
#   many      10 MB of 1,000 liveries of 10 kB each, ahead of [General]
#   brackets  1 GiB of lines that are only "[", after one livery, ahead of
#             [General]
# --add adds one livery and --remove takes out "First" (which renumbers
# every other one); both read the file twice, the merge once.
# And 1,000 liveries installed by 1,000 --add calls, one after another, into
# a small aircraft.cfg: the mean cost of a call in the first, middle and last
# hundred (target: flat, the last hundred within 1.5x the first).
#
#   bench/edits.sh [CFGMERGE]     (default: builds and uses preset 'bench')
#
# The files go to a tmpfs when one is at hand (BENCH_DIR overrides); about
# 3.5 GiB at most, removed after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cfgmerge=${1:-}
source "$root/bench/lib.sh"
[[ -n $cfgmerge ]] || cfgmerge=$(bench_program cfgmerge tools/cfgmerge)
cfgmerge=$(realpath "$cfgmerge")
work=$(mktemp -d "$(pick_dir)/osterlin-edits.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

first=$'[fltsim.0]\r\ntitle=First\r\ntexture=first\r\n\r\n'
general=$'[General]\r\natc_type=OLD\r\n'
{
  printf '%s[Description]\r\n' "$first"
  awk 'BEGIN {
    srand(7)
    while (n < 95000000) {
      len = 19 + int(rand() * 81); line = ""
      for (i = 0; i < len; i++) line = line sprintf("%c", 97 + int(rand() * 26))
      printf "%s\r\n", line; n += len + 2
    }
  }'
  printf '\r\n%s' "$general"
} >plain.cfg
awk 'BEGIN {
  value = "x"; while (length(value) < 90) value = value value; value = substr(value, 1, 90)
  for (i = 0; i < 1000; i++) {
    printf "[fltsim.%d]\r\ntitle=%s\r\ntexture=t%d\r\n", i, i == 0 ? "First" : "Livery " i, i
    for (k = 0; k < 100; k++) printf "key_%d=%s\r\n", k, value
    printf "\r\n"
  }
  printf "[General]\r\natc_type=OLD\r\n"
}' >many.cfg
{ printf '%s' "$first"; { yes '[' || true; } | head -c 1073741824; printf '%s' "$general"; } >brackets.cfg
printf '[General]\r\natc_type=NEW\r\n' >core.cfg
printf '[fltsim.0]\r\ntitle=Polar\r\ntexture=polar\r\n' >livery.cfg

mean_of() { awk -F, -v row="$2" 'NR == row + 1 { print $2 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# versus FILE RUNS: the merge, --add and --remove in turn on fresh copies.
versus() {
  local file=$1 runs=$2 csv=$work/${1%.cfg}.csv
  hyperfine --style basic --ignore-failure --warmup 1 --runs "$runs" \
    --prepare "cp $file aircraft.cfg" --export-csv "$csv" \
    "$cfgmerge ." "$cfgmerge --add livery.cfg ." "$cfgmerge --remove First ." >&2
  local merge add remove
  merge=$(mean_of "$csv" 1) add=$(mean_of "$csv" 2) remove=$(mean_of "$csv" 3)
  printf '%-9s merge %.3f s; --add %.3f s, %sx; --remove %.3f s, %sx (target <= 1.5x)\n' \
    "${file%.cfg}" "$merge" "$add" "$(ratio "$add" "$merge")" "$remove" \
    "$(ratio "$remove" "$merge")" >>results.txt
}
: >results.txt
versus plain.cfg 10
versus many.cfg 10
versus brackets.cfg 3
rm -f plain.cfg many.cfg brackets.cfg aircraft.cfg ./*.tmp

# 1,000 --add calls, one livery each, into a small aircraft.cfg.
printf '[VERSION]\r\nmajor=1\r\n\r\n%s%s' "$first" "$general" >aircraft.cfg
for ((i = 1; i <= 1000; i++)); do
  printf '[fltsim.0]\r\ntitle=Package %d\r\ntexture=p%d\r\n' "$i" "$i" >"p$i.cfg"
done
now() { date +%s%N; }
declare -A took
for ((start = 1; start <= 1000; start += 100)); do
  begun=$(now)
  for ((i = start; i < start + 100; i++)); do "$cfgmerge" --add "p$i.cfg" . >/dev/null 2>&1; done
  took[$start]=$(($(now) - begun))
done
per_call() { awk -v ns="${took[$1]}" 'BEGIN { printf "%.2f", ns / 100 / 1e6 }'; }
printf '1,000 --add calls: %s ms a call in the first hundred, %s in the middle, %s in the last; last / first %sx (target flat, <= 1.5x); aircraft.cfg ends at %d bytes\n' \
  "$(per_call 1)" "$(per_call 501)" "$(per_call 901)" "$(ratio "${took[901]}" "${took[1]}")" \
  "$(stat -c %s aircraft.cfg)" >>results.txt

echo
echo "Results (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
cat results.txt
