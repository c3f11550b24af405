#!/usr/bin/env bash
# cfgmerge on folders as users' machines leave them: two runs at once, a
# leftover that is a link, FIFOs where files are expected, a linked
# aircraft.cfg, odd folder names, a full disk behind the report, and being
# interrupted. aircraft.cfg always holds its old bytes or one whole merge, and
# the exit status says which.
#   merge_hostile.sh CFGMERGE EXAMPLES_DIR PAIRS HOLD_LOCK
# A CFGMERGE ending in .exe runs under Wine (see merge_lib.sh): there only
# the cases that exist on Windows run (aircraft.cfg held open by another
# program is a case of access_windows.sh). HOLD_LOCK is the same build's
# tests/e2e/hold_lock, another run holding the lock.
usage="usage: merge_hostile.sh CFGMERGE EXAMPLES_DIR PAIRS HOLD_LOCK"
cfgmerge=${1:?$usage}
examples=${2:?$usage}
pairs=${3:?$usage}
hold_lock=${4:?$usage}
source "$(dirname "$0")/merge_lib.sh"
windows=false
[[ $cfgmerge == *.exe ]] && windows=true

# no_leftovers: neither the temp nor the lock file stays in the folder.
no_leftovers() {
  [[ ! -e $plane/core_tmp.cfg && ! -L $plane/core_tmp.cfg ]] || fail "$1: core_tmp.cfg left"
  [[ ! -e $plane/aircraft.cfg.lock ]] || fail "$1: aircraft.cfg.lock left"
}

# --- Two runs at once on one folder ------------------------------------------
# Many lines ahead of [General], so that the runs overlap. Both take turns:
# each exits 0 having rebuilt aircraft.cfg, which ends as one whole merge.
fresh_folder
old=$E2E_TMP/old.cfg
awk 'BEGIN { for (i = 0; i < 40000; i++) printf "[fltsim.%d]\r\ntitle=Livery %d\r\n", i, i }' >"$old"
cat "$examples/aircraft.cfg" >>"$old"
merged=$E2E_TMP/merged.cfg
awk '/^\[General\]/ { exit } { print }' "$old" >"$merged"
cat "$examples/core.cfg" >>"$merged"
for ((pair = 1; pair <= pairs; pair++)); do
  cp "$old" "$plane/aircraft.cfg"
  (cd "$plane" && run) >"$E2E_TMP/a.err" 2>&1 &
  first=$!
  (cd "$plane" && run) >"$E2E_TMP/b.err" 2>&1 &
  second=$!
  a=0 b=0
  wait "$first" || a=$?
  wait "$second" || b=$?
  ((a == 0 && b == 0)) || fail "pair $pair: exit statuses $a and $b ($(cat "$E2E_TMP/a.err" "$E2E_TMP/b.err"))"
  cmp -s "$plane/aircraft.cfg" "$merged" || fail "pair $pair: aircraft.cfg is not one whole merge"
  no_leftovers "pair $pair"
done

# --- Not a folder, a name too long, control bytes in a name -------------------
fresh_folder
run_in "$E2E_TMP" "$(native_path "$plane/aircraft.cfg")"
expect_status 1 "a file named as the folder"
[[ $err == "cfgmerge: $(native_path "$plane/aircraft.cfg"): is not a folder" ]] || fail "file as folder: $err"
long=$(printf 'x%.0s' {1..5000})
run_in "$E2E_TMP" "$long"
expect_status 1 "a name too long"
grep -q "cannot be used as a folder (.*long.*)" <<<"$err" || fail "a name too long: $err"

# --- /? and C: on Windows -----------------------------------------------------
if $windows; then
  run_in "$E2E_TMP" "/?"
  expect_status 0 "/?"
  grep -q "^Usage: cfgmerge" <<<"$out" || fail "/? gives no help: $out"
  # Wine starts the program with this folder as drive C's current one.
  mkdir -p "$WINEPREFIX/drive_c/plane"
  cp "$examples/aircraft.cfg" "$examples/core.cfg" "$WINEPREFIX/drive_c/plane/"
  run_in "$WINEPREFIX/drive_c/plane" "C:"
  expect_status 0 "C:"
  cmp -s "$WINEPREFIX/drive_c/plane/aircraft.cfg" "$expected" || fail "C: did not merge drive C's current folder"
  # Characters of the Windows code page that the system's own calls know.
  odd="$E2E_TMP/Pilot’s Šárka œuvre"
  mkdir -p "$odd"
  cp "$examples/aircraft.cfg" "$examples/core.cfg" "$odd/"
  run_in "$E2E_TMP" "$(native_path "$odd")"
  expect_status 0 "a folder named in the Windows code page"
  cmp -s "$odd/aircraft.cfg" "$expected" || fail "Pilot’s Šárka œuvre: aircraft.cfg not merged"
  # A folder named with '/' is spelled with '\' in every path printed.
  fresh_folder
  rm "$plane/core.cfg"
  run_in "$E2E_TMP" "$(native_path "$plane" | tr '\\' /)"
  expect_status 1 "a folder named with /"
  [[ $err == "cfgmerge: $(native_path "$plane")\\core.cfg: could not be opened ("* ]] ||
    fail "a folder named with /: $err"
  echo "cfgmerge under hostile conditions (Windows cases): all passed"
  exit 0
fi

# --- Everything below is POSIX's own: FIFOs, links, modes, signals ------------

# A leftover temp that links elsewhere is removed, never written through.
fresh_folder
echo "somebody else's file" >"$E2E_TMP/outside.cfg"
ln -s "$E2E_TMP/outside.cfg" "$plane/core_tmp.cfg"
run_in "$plane"
expect_status 0 "linked leftover temp"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "linked leftover temp: aircraft.cfg not merged"
[[ $(cat "$E2E_TMP/outside.cfg") == "somebody else's file" ]] || fail "the link's target was written"
no_leftovers "linked leftover temp"

newline_dir="$E2E_TMP/line"$'\n'"break"
run_in "$E2E_TMP" "$newline_dir"
expect_status 1 "a name holding a line break"
[[ $err == "cfgmerge: $E2E_TMP/line\\nbreak: no such folder" ]] || fail "line break not escaped: $err"

# A FIFO where a file is expected is refused at once, named, not waited on.
for name in aircraft.cfg core.cfg; do
  fresh_folder
  rm "$plane/$name"
  mkfifo "$plane/$name"
  status=0
  timeout 20 "$cfgmerge" "$plane" 2>"$E2E_TMP/err" || status=$?
  err=$(cat "$E2E_TMP/err")
  expect_status 1 "$name as a FIFO"
  [[ $err == "cfgmerge: $plane/$name: could not be opened (not a regular file)" ]] ||
    fail "$name as a FIFO: $err"
done

# A linked aircraft.cfg stays a link; the file it names is rebuilt, and keeps
# its permission bits, as does the backup.
fresh_folder
mv "$plane/aircraft.cfg" "$E2E_TMP/shared.cfg"
chmod 600 "$E2E_TMP/shared.cfg"
ln -s "$E2E_TMP/shared.cfg" "$plane/aircraft.cfg"
run_in "$plane" --backup
expect_status 0 "linked aircraft.cfg"
[[ -L $plane/aircraft.cfg ]] || fail "the link to aircraft.cfg was replaced by a file"
cmp -s "$E2E_TMP/shared.cfg" "$expected" || fail "the linked file was not rebuilt"
[[ $(stat -c %a "$E2E_TMP/shared.cfg") == 600 ]] || fail "the linked file lost its mode"
[[ $(stat -c %a "$plane/aircraft.cfg.bak") == 600 ]] || fail "the backup is more open than aircraft.cfg"
cmp -s "$plane/aircraft.cfg.bak" "$examples/aircraft.cfg" || fail "the backup is not the old text"

# One aircraft.cfg reached twice in one call, by a folder named twice or by
# two folders linked to one file: merged and backed up once, the second
# folder saying so; a --restore of both puts the old text back once.
fresh_folder
run_in "$plane" --backup . "$plane"
expect_status 0 "a folder named twice"
cmp -s "$plane/aircraft.cfg" "$expected" || fail "a folder named twice: aircraft.cfg not merged"
cmp -s "$plane/aircraft.cfg.bak" "$examples/aircraft.cfg" || fail "a folder named twice: the backup is not the old text"
[[ $err == "cfgmerge: $plane/aircraft.cfg: the same file as ./aircraft.cfg, handled once" ]] ||
  fail "a folder named twice: $err"
variants=$E2E_TMP/variants
rm -rf "$variants"
mkdir -p "$variants/a" "$variants/b"
cp "$examples/aircraft.cfg" "$variants/shared.cfg"
for variant in a b; do
  cp -r "$examples/core.cfg" "$examples"/texture.* "$variants/$variant/"
  ln -s ../shared.cfg "$variants/$variant/aircraft.cfg"
done
run_in "$variants" --backup a b
expect_status 0 "two folders linked to one aircraft.cfg"
cmp -s "$variants/shared.cfg" "$expected" || fail "linked twice: the shared file is not merged"
cmp -s "$variants/a/aircraft.cfg.bak" "$examples/aircraft.cfg" || fail "linked twice: a's backup is not the old text"
[[ ! -e $variants/b/aircraft.cfg.bak ]] || fail "linked twice: b has a backup of its own"
[[ $err == "cfgmerge: b/aircraft.cfg: the same file as a/aircraft.cfg, handled once" ]] ||
  fail "linked twice: $err"
run_in "$variants" --restore a b
expect_status 0 "--restore of two folders linked to one aircraft.cfg"
cmp -s "$variants/shared.cfg" "$examples/aircraft.cfg" || fail "linked twice: --restore did not put the old text back"
[[ ! -e $variants/a/aircraft.cfg.bak && -L $variants/a/aircraft.cfg ]] || fail "linked twice: --restore left $(ls "$variants/a")"

# A report that cannot be written is a failure.
fresh_folder
status=0
"$cfgmerge" --dry-run "$plane" >/dev/full 2>"$E2E_TMP/err" || status=$?
err=$(cat "$E2E_TMP/err")
expect_status 1 "--dry-run into a full disk"
[[ $err == "cfgmerge: could not write the output (No space left on device)" ]] || fail "full disk: $err"

# Interrupted while it waits for another run's lock: it ends as the signal
# asks, at once, and changes nothing.
fresh_folder
: >"$E2E_TMP/held"
exec {holder}> >(exec "$hold_lock" "$plane/aircraft.cfg.lock" >"$E2E_TMP/held" 2>&1)
E2E_PIDS+=($!)
wait_for 30 grep -q '^locked' "$E2E_TMP/held" || fail "the lock holder did not start: $(cat "$E2E_TMP/held")"
"$cfgmerge" "$plane" 2>"$E2E_TMP/err" &
pid=$!
wait_for 30 grep -q nanosleep "/proc/$pid/wchan" || fail "cfgmerge does not wait for the lock"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
err=$(cat "$E2E_TMP/err")
expect_status 143 "terminated while waiting"
grep -q "(interrupted)" <<<"$err" || fail "terminated while waiting: $err"
cmp -s "$plane/aircraft.cfg" "$examples/aircraft.cfg" || fail "terminated while waiting: aircraft.cfg changed"
[[ ! -e $plane/core_tmp.cfg ]] || fail "terminated while waiting: core_tmp.cfg left"
exec {holder}>&-  # and the holder lets go

# Interrupted (Ctrl-C) while it writes: the temp goes; aircraft.cfg is old,
# or new when the merge had ended, as the status says. A quick machine
# writes the temp in milliseconds, so the run is stopped (SIGSTOP) the
# moment its temp is seen, and goes on once the Ctrl-C is there.
big=$E2E_TMP/big.cfg
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "[fltsim.%d]\r\ntitle=Livery number %d\r\n", i, i }' >"$big"
# stop_once_writing PID: stops the run once its temp is there; returns at
# once when the run is over. Looked at without pauses, the bound counted in
# looks.
stop_once_writing() {
  local looks
  for ((looks = 0; looks < 5000000; looks++)); do
    if [[ -e $plane/core_tmp.cfg ]]; then
      kill -STOP "$1" 2>/dev/null || true
      return 0
    fi
    process_alive "$1" || return 0
  done
  return 1
}
interrupted=0
for ((round = 1; round <= 10; round++)); do
  fresh_folder
  cp "$big" "$plane/aircraft.cfg"
  env --default-signal=INT "$cfgmerge" "$plane" 2>"$E2E_TMP/err" &
  pid=$!
  stop_once_writing "$pid" || fail "cfgmerge neither wrote nor ended"
  kill -INT "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  case $status in
    130)
      interrupted=$((interrupted + 1))
      cmp -s "$plane/aircraft.cfg" "$big" || fail "interrupted, yet aircraft.cfg changed"
      ;;
    0) ! cmp -s "$plane/aircraft.cfg" "$big" || fail "exit 0, yet aircraft.cfg is the old text" ;;
    *) fail "Ctrl-C while writing: exit status $status ($(cat "$E2E_TMP/err"))" ;;
  esac
  no_leftovers "Ctrl-C while writing"
  ((interrupted < 3)) || break
done
((interrupted > 0)) || fail "no run was interrupted while it wrote"

echo "cfgmerge under hostile conditions: all passed"
