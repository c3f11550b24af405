#!/usr/bin/env bash
# cfgmerge on a file system that cannot lock (NFS without its lock daemon),
# made so for it alone by a preloaded library whose record locks all fail
# with ENOLCK: the merge, --backup and --restore go on without the lock, say
# so in one warning line, and leave no lock file.
#   merge_no_locks.sh CFGMERGE NO_LOCKS_LIBRARY EXAMPLES_DIR
usage="usage: merge_no_locks.sh CFGMERGE NO_LOCKS_LIBRARY EXAMPLES_DIR"
cfgmerge=${1:?$usage}
no_locks=${2:?$usage}
examples=${3:?$usage}
source "$(dirname "$0")/merge_lib.sh"
# A sanitizer's runtime wants to come first among the libraries; the
# preloaded one needs none of it.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
run() { LD_PRELOAD=$no_locks "$cfgmerge" "$@"; }

warning="cfgmerge: warning: $E2E_TMP/plane/aircraft.cfg.lock: could not be locked (No locks available); went on without it"
no_lock_file() {
  [[ ! -e $plane/aircraft.cfg.lock && ! -L $plane/aircraft.cfg.lock ]] || fail "$1: aircraft.cfg.lock left"
}

fresh_folder
run_in "$E2E_TMP" --backup "$plane"
expect_status 0 "merge"
[[ $err == "$warning" ]] || fail "merge: stderr is not the one warning line: $err"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "merge: aircraft.cfg is not the merged text"
cmp -s "$plane/aircraft.cfg.bak" "$examples/aircraft.cfg" || fail "merge: the backup is not the old text"
no_lock_file merge

run_in "$E2E_TMP" --restore "$plane"
expect_status 0 "--restore"
[[ $err == "$warning" ]] || fail "--restore: stderr is not the one warning line: $err"
cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "--restore: aircraft.cfg is not the old text"
no_lock_file --restore

# A leftover lock file of an earlier run goes too.
: >"$plane/aircraft.cfg.lock"
rm "$plane/core.cfg"
run_in "$E2E_TMP" "$plane"
expect_status 1 "without core.cfg"
[[ $err == "$warning"$'\n'"cfgmerge: $plane/core.cfg: could not be opened (No such file or directory)" ]] ||
  fail "without core.cfg: not the warning, then the reason: $err"
no_lock_file "without core.cfg"

echo "cfgmerge without locks: all passed"
