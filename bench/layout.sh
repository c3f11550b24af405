#!/usr/bin/env bash
# Wall time of cfgmerge --layout on a package of 20,000 files (100 texture
# folders of 200 files, as a megapack holds them), against
#   find PKG -type f -printf '%s %T@ %p\n'
# which looks at each file once and prints what layout.json holds: the
# least such a walk can cost (target: --layout at most 1.5x its time). Two
# figures for --layout: writing layout.json afresh (it is removed before each
# run) and finding it true (nothing written). One run, ratios of the
# quickest runs; peak memory of --layout too.
#
#   bench/layout.sh [CFGMERGE [FILES]]     (default: builds preset 'bench'; 20000)
#
# The package goes to a tmpfs when one is at hand (BENCH_DIR overrides).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cfgmerge=${1:-}
count=${2:-20000}
source "$root/bench/lib.sh"
[[ -n $cfgmerge ]] || cfgmerge=$(bench_program cfgmerge tools/cfgmerge)
cfgmerge=$(realpath "$cfgmerge")
work=$(mktemp -d "$(pick_dir)/osterlin-layout.XXXXXX")
trap 'rm -rf "$work"' EXIT

pkg=$work/pkg
plane=$pkg/SimObjects/Airplanes/Halvard
mkdir -p "$plane"
printf '{\n  "title": "Bench",\n  "total_package_size": "00000000000000000000"\n}\n' >"$pkg/manifest.json"
printf '[General]\r\natc_type=HALVARD\r\n' >"$plane/aircraft.cfg"
per_folder=200
for ((f = 0; f * per_folder < count; f++)); do
  folder=$plane/texture.livery$f
  mkdir "$folder"
  (cd "$folder" && for ((i = 0; i < per_folder && f * per_folder + i < count; i++)); do
    printf 'texture %d\n' "$i" >"body_$i.dds"
  done)
done
echo "== cfgmerge --layout against find (in $work, $(stat -f -c %T "$work"), $(find "$pkg" -type f | wc -l) files)"

min_of() { awk -F, -v row="$2" 'NR == row + 1 { print $7 }' "$1"; }
# cpu_of CSV ROW: mean user + system time (s), which other work on a busy
# machine disturbs less than the wall time.
cpu_of() { awk -F, -v row="$2" 'NR == row + 1 { print $5 + $6 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$cfgmerge" --layout "$pkg"
hyperfine --style basic --warmup 2 --runs 20 --export-csv "$work/find.csv" \
  --prepare "rm -f '$pkg/layout.json'" \
  "find '$pkg' -type f -printf '%s %T@ %p\n' > '$work/out'" \
  "'$cfgmerge' --layout '$pkg'" >&2
hyperfine --style basic --warmup 2 --runs 20 --export-csv "$work/true.csv" \
  "'$cfgmerge' --layout '$pkg'" >&2
rm -f "$pkg/layout.json"
/usr/bin/time -f "%M" -o "$work/rss" "$cfgmerge" --layout "$pkg"

find_s=$(min_of "$work/find.csv" 1)
write_s=$(min_of "$work/find.csv" 2)
true_s=$(min_of "$work/true.csv" 1)
find_cpu=$(cpu_of "$work/find.csv" 1)
write_cpu=$(cpu_of "$work/find.csv" 2)
true_cpu=$(cpu_of "$work/true.csv" 1)
echo "find:                       $find_s s wall, $find_cpu s CPU"
echo "--layout, writing:          $write_s s wall ($(ratio "$write_s" "$find_s")x find; target 1.5x)," \
  "$write_cpu s CPU ($(ratio "$write_cpu" "$find_cpu")x)"
echo "--layout, nothing to write: $true_s s wall ($(ratio "$true_s" "$find_s")x find)," \
  "$true_cpu s CPU ($(ratio "$true_cpu" "$find_cpu")x)"
echo "--layout peak RSS:         $(awk '{ printf "%.1f", $1 / 1024 }' "$work/rss") MiB"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
