#!/usr/bin/env bash
# Whole-process figures for the Linux settings store: one run of the program's
# own sequence of calls (settings_probe run: its path written, Top and Left
# read, then written) on a large user.reg, as a user whose store other
# programs share may have. Prints the wall time and the peak resident
# memory. (How often a run reads the file is counted by the store's own test,
# settings_store_test's FileRegistry.ReadsTheFileOncePerRun.)
#
#   bench/settings_store.sh [SETTINGS_PROBE] [MIB]   (default: builds preset
#                                                     'bench'; a 100 MiB store)
#
# The store lives on a tmpfs when one is at hand (BENCH_DIR overrides), so
# that the figures are the store's own work rather than the disk's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
probe=${1:-}
mib=${2:-100}
source "$root/bench/lib.sh"
[[ -n $probe ]] || probe=$(bench_program settings_probe src/settings/testing/settings_probe)
probe=$(realpath "$probe")

work=$(mktemp -d "$(pick_dir)/osterlin-store-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
store=$XDG_CONFIG_HOME/osterlin/user.reg
mkdir -p "$(dirname "$store")"

# Other programs' keys, 20 values each of 30 to 90 bytes, CR LF line ends,
# then the program's own key with its values of an earlier run.
awk -v bytes=$((mib * 1048576)) 'BEGIN {
  srand(11)
  printf "REGEDIT4\r\n\r\n"
  for (key = 0; n < bytes; key++) {
    line = sprintf("[HKEY_CURRENT_USER\\Software\\Vendor%d\\Application%d]\r\n", key % 97, key)
    printf "%s", line; n += length(line)
    for (v = 0; v < 20; v++) {
      len = 20 + int(rand() * 60)
      text = ""
      for (i = 0; i < len; i++) text = text sprintf("%c", 97 + int(rand() * 26))
      line = sprintf("\"Value%d\"=\"%s\"\r\n", v, text)
      printf "%s", line; n += length(line)
    }
    printf "\r\n"; n += 2
  }
  printf "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\r\n"
  printf "\"Program\"=\"/opt/sim/HV24/Osterlin\"\r\n\"Top\"=\"330\"\r\n\"Left\"=\"302\"\r\n"
}' >"$store"

# The run moves the window by a pixel, so that it writes once, as a run after
# a change of screen does.
/usr/bin/time -v "$probe" run /opt/sim/HV24/Osterlin 330 303 >"$work/out" 2>"$work/time"
rss_kib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time")
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time")
grep -q '^Top=330 Left=302$' "$work/out" || { echo "the run read $(cat "$work/out")" >&2; exit 1; }

echo "Results for a $(($(stat -c %s "$store") / 1048576)) MiB user.reg" \
  "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
printf 'wall time:   %s\n' "$wall"
printf 'peak RSS:    %.1f MiB\n' "$(awk -v k="$rss_kib" 'BEGIN { print k / 1024 }')"
