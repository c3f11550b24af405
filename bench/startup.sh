#!/usr/bin/env bash
# What a cfgmerge call costs before any work, against /bin/true, from one
# run: `cfgmerge --version`, and `cfgmerge --check` on a folder holding a
# tiny aircraft.cfg (one livery) and core.cfg, as an installer's step may
# call it once per aircraft. Target: at most 1.5x /bin/true's wall time.
# Started without a shell (hyperfine -N), so that the figures are the
# programs' own. With a second cfgmerge given (an earlier build), its
# --version too, in the same run.
#
#   bench/startup.sh [CFGMERGE [EARLIER_CFGMERGE]]   (default: preset 'bench')
#
# ROUNDS (20) and RUNS (50) set how many rounds of how many runs each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cfgmerge=${1:-}
earlier=${2:-}
source "$root/bench/lib.sh"
[[ -n $cfgmerge ]] || cfgmerge=$(bench_program cfgmerge tools/cfgmerge)
cfgmerge=$(realpath "$cfgmerge")
# Quoted for hyperfine, which splits a command as a shell would.
commands=(/bin/true "'$cfgmerge' --version")
if [[ -n $earlier ]]; then
  earlier=$(realpath "$earlier")
  commands+=("'$earlier' --version")
fi
work=$(mktemp -d "$(pick_dir)/osterlin-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/aircraft" "$work/aircraft/texture.blue"
printf '[fltsim.0]\r\ntitle=Blue\r\ntexture=blue\r\n\r\n[General]\r\natc_type=OLD\r\n' \
  >"$work/aircraft/aircraft.cfg"
printf '[General]\r\natc_type=NEW\r\n' >"$work/aircraft/core.cfg"
"$cfgmerge" --check "$work/aircraft" || {
  echo "startup.sh: the tiny folder does not pass --check" >&2
  exit 1
}

# The machine is shared, and its load moves within seconds; so the commands
# take turns, in ROUNDS rounds of RUNS runs each (hyperfine runs one
# command's runs together), and each figure is the median of a command's
# round medians, and its quickest run of all.
rounds=${ROUNDS:-20}
runs=${RUNS:-50}
echo "== cfgmerge's start against /bin/true, $rounds rounds of $runs runs (in $work)"
for ((round = 1; round <= rounds; round++)); do
  hyperfine --style none -N --warmup 5 --runs "$runs" --export-csv "$work/round$round.csv" \
    "${commands[@]}" "'$cfgmerge' --check '$work/aircraft'" >/dev/null
done

# figures ROW: the ROW-th command's median of round medians, quickest run
# and mean CPU time (user and system), in ms, from the hyperfine CSVs
# (command,mean,stddev,median,user,system,min,max).
figures() {
  awk -F, -v row="$1" 'FNR == row + 1 {
      medians[n++] = $4 * 1000; cpu += ($5 + $6) * 1000
      if (n == 1 || $7 * 1000 < min) min = $7 * 1000
    }
    END {
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (medians[j] < medians[i]) { t = medians[i]; medians[i] = medians[j]; medians[j] = t }
      median = n % 2 ? medians[int(n / 2)] : (medians[n / 2 - 1] + medians[n / 2]) / 2
      printf "%.3f %.3f %.3f\n", median, min, cpu / n
    }' "$work"/round*.csv
}

# line LABEL ROW: the ROW-th command against /bin/true's (row 1).
line() {
  local median min cpu true_median true_min true_cpu
  read -r median min cpu < <(figures "$2")
  read -r true_median true_min true_cpu < <(figures 1)
  awk -v label="$1" -v a="$median" -v b="$true_median" -v c="$min" -v d="$true_min" \
    -v e="$cpu" -v f="$true_cpu" 'BEGIN {
    printf "%-28s %5.2fx by medians (%.2f ms / %.2f ms), %5.2fx by quickest runs (%.2f ms / %.2f ms), %5.2fx in CPU time (%.2f ms / %.2f ms); target <= 1.5x\n",
      label, a / b, a, b, c / d, c, d, e / f, e, f }'
}
echo
echo "Results (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
line "cfgmerge --version / true:" 2
[[ -z $earlier ]] || line "earlier --version / true:" 3
line "cfgmerge --check / true:" $((${#commands[@]} + 1))
