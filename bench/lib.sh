# shellcheck shell=bash
# Shared by the whole-process benchmarks. Source it.

# bench_program TARGET PATH: builds TARGET of the 'bench' preset and
# prints the path of the program it makes (PATH, below build/bench).
bench_program() {
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target "$1" >/dev/null)
  echo "$root/build/bench/$2"
}

# pick_dir: where the benchmark's files go: BENCH_DIR when set, else a tmpfs
# when one is at hand, so that the figures measure the programs rather than
# the disk, else the temporary folder.
pick_dir() {
  if [[ -n ${BENCH_DIR:-} ]]; then
    echo "$BENCH_DIR"
  elif [[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs ]]; then
    echo /dev/shm
  else
    echo "${TMPDIR:-/tmp}"
  fi
}
