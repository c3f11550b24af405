#!/usr/bin/env bash
# Whole-process figures for cfgmerge, from one run:
#   1. wall time against `cat aircraft.cfg core.cfg > out` (target: at most 1.5x),
#   2. wall time against an awk one-liner doing the same job (target: 5x faster),
#   3. peak resident memory on 1 GiB of input (target: under 8 MiB),
# on a 256 MiB aircraft.cfg without a stop line plus a 256 MiB core.cfg, LF
# line ends, lines of 20 to 100 bytes; and
#   4. wall time against a durable copy of aircraft.cfg (read, write, fsync:
#      `dd conv=fsync`; target: at most 1.5x) on a real-shaped aircraft.cfg:
#      CR LF line ends, 40 liveries ahead of [General] and 256 MiB after it
#      (AI traffic appends its own), with a core.cfg of two lines;
# all generated here and removed after.
#
#   bench/compare.sh [CFGMERGE]     (default: builds and uses preset 'bench')
#
# The files go to a tmpfs when one is at hand (BENCH_DIR overrides): there the
# figures measure the work of each program rather than the disk. cfgmerge
# makes its result durable (fsync) and cat does not, so on a disk the first
# ratio is also given against `cat ... > out && sync out`, which is durable too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cfgmerge=${1:-}
source "$root/bench/lib.sh"
[[ -n $cfgmerge ]] || cfgmerge=$(bench_program cfgmerge tools/cfgmerge)
cfgmerge=$(realpath "$cfgmerge")
work=$(mktemp -d "$(pick_dir)/osterlin-bench.XXXXXX")
disk=$(mktemp -d "${TMPDIR:-/tmp}/osterlin-bench-disk.XXXXXX")
trap 'rm -rf "$work" "$disk"' EXIT

# 1 MiB of random lines of 20 to 100 bytes (LF included), repeated.
awk 'BEGIN {
  srand(7)
  while (n < 1048576 - 100) {
    len = 19 + int(rand() * 81)
    line = ""
    for (i = 0; i < len; i++) line = line sprintf("%c", 97 + int(rand() * 26))
    print line
    n += len + 1
  }
}' >"$work/block"
repeat() {  # repeat COUNT > FILE
  local i
  for ((i = 0; i < $1; i++)); do cat "$work/block"; done
}
repeat 256 >"$work/original.cfg"
repeat 256 >"$work/core.cfg"

awk_merge='BEGIN { ORS = "\r\n" } { gsub(/\r/, "") }
FNR == NR { if (/^[[{][Gg][Ee][Nn][Ee][Rr][Aa][Ll][]}]/) nextfile; print; next } { print }'
printf '%s\n' "$awk_merge" >"$work/merge.awk"

# mean_of / min_of CSV ROW: a wall time (s) of the ROW-th command of a
# hyperfine CSV (command,mean,stddev,median,user,system,min,max). The quickest
# run shows a program's own cost best on a machine busy with other work.
mean_of() { awk -F, -v row="$2" 'NR == row + 1 { print $2 }' "$1"; }
min_of() { awk -F, -v row="$2" 'NR == row + 1 { print $7 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cd "$work"
restore='cp original.cfg aircraft.cfg'
echo "== cfgmerge against cat and awk (in $work, $(stat -f -c %T .))"
hyperfine --style basic --warmup 1 --runs 10 --prepare "$restore" --export-csv "$work/cat.csv" \
  "cat aircraft.cfg core.cfg > out" "$cfgmerge ." >&2
hyperfine --style basic --runs 3 --prepare "$restore" --export-csv "$work/awk.csv" \
  "awk -f merge.awk aircraft.cfg core.cfg > out" "$cfgmerge ." >&2
rm -f out core_tmp.cfg

echo "== on disk ($disk), where cfgmerge syncs its result"
mv original.cfg core.cfg "$disk/"
cd "$disk"
hyperfine --style basic --warmup 1 --runs 5 --prepare "$restore" --export-csv "$work/disk.csv" \
  "cat aircraft.cfg core.cfg > out" "cat aircraft.cfg core.cfg > out && sync out" \
  "$cfgmerge ." >&2
rm -f out aircraft.cfg

echo "== real-shaped: CR LF, a long tail after [General], against a durable copy"
mkdir "$work/real"
awk 'BEGIN {
  printf "[Version]\r\nmajor=1\r\n\r\n"
  for (i = 0; i < 40; i++) printf "[fltsim.%d]\r\ntitle=Livery %d\r\ntexture=x\r\n\r\n", i, i
  printf "[General]\r\natc_type=OLD\r\n"
}' >"$work/real/original.cfg"
tr -d '\r' <"$work/block" | sed 's/$/\r/' >"$work/real/block"
for ((i = 0; i < 256; i++)); do cat "$work/real/block"; done >>"$work/real/original.cfg"
printf '[General]\r\natc_type=NEW\r\n' >"$work/real/core.cfg"
mkdir "$work/real/texture.x"
(cd "$work/real" && hyperfine --style basic --warmup 1 --runs 10 --prepare "$restore" \
  --export-csv "$work/real.csv" "dd if=aircraft.cfg of=out bs=256k conv=fsync status=none" \
  "$cfgmerge ." >&2)
rm -rf "$work/real"

echo "== peak memory on 1 GiB of input"
mv "$disk/original.cfg" "$disk/core.cfg" "$work/"
cd "$work"
cat original.cfg original.cfg >aircraft.cfg
cat core.cfg >>core.cfg.big && cat core.cfg >>core.cfg.big && mv core.cfg.big core.cfg
/usr/bin/time -v "$cfgmerge" . 2>time.txt
rss_kib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' time.txt)
input_mib=$(( ($(stat -c %s original.cfg) * 2 + $(stat -c %s core.cfg)) / 1048576 ))

# line LABEL CSV_A ROW_A CSV_B ROW_B TARGET: A / B, by means and by quickest runs.
line() {
  local a b a_min b_min
  a=$(mean_of "$2" "$3") b=$(mean_of "$4" "$5")
  a_min=$(min_of "$2" "$3") b_min=$(min_of "$4" "$5")
  printf '%-34s %5sx by means (%.3f s / %.3f s), %5sx by quickest runs (%.3f s / %.3f s)%s\n' \
    "$1" "$(ratio "$a" "$b")" "$a" "$b" "$(ratio "$a_min" "$b_min")" "$a_min" "$b_min" "$6"
}
echo
echo "Results (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
line "cfgmerge / cat, tmpfs:" "$work/cat.csv" 2 "$work/cat.csv" 1 "; target <= 1.5x"
line "awk / cfgmerge, tmpfs:" "$work/awk.csv" 1 "$work/awk.csv" 2 "; target >= 5x"
line "cfgmerge / cat, disk:" "$work/disk.csv" 3 "$work/disk.csv" 1 ""
line "cfgmerge / (cat && sync), disk:" "$work/disk.csv" 3 "$work/disk.csv" 2 ""
line "cfgmerge / durable copy, real:" "$work/real.csv" 2 "$work/real.csv" 1 "; target <= 1.5x"
printf 'cfgmerge peak RSS on %d MiB input:  %.1f MiB (target < 8 MiB)\n' "$input_mib" \
  "$(awk -v k="$rss_kib" 'BEGIN { print k / 1024 }')"
