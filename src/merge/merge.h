// The configuration merge: rebuilds aircraft.cfg from its own lines ahead of
// the first "[General]" line followed by the whole of core.cfg, through
// core_tmp.cfg. It raises nothing and shows nothing; it returns what happened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "files/file_ops.h"
#include "files/safe_files.h"
#include "merge/config_files.h"
#include "merge/text_stream.h"

namespace merge {

using files::FileOps;

// What a run of any mode came to: its status, and the notes of what it
// could not tidy up or had to do without.
struct MergeOutcome {
  MergeOutcome() = default;
  explicit MergeOutcome(Status result) : status(std::move(result)) {}

  // Success, or why aircraft.cfg was not rebuilt (restored, edited): the
  // file and the step that failed, with the system's words for it, e.g.
  // "/x/core.cfg: could not be opened (No such file or directory)". A
  // livery that cannot be added or removed is an invalid argument.
  Status status;
  // A temp that a failed merge could not remove, and why; empty when none.
  std::string leftover;
  // Where the file system cannot lock at all (NFS without its lock daemon),
  // the run goes on without the lock, the replace being atomic all the same,
  // and this says so: "<lock file>: could not be locked (<cause>)". Empty
  // when the lock was held.
  std::string lockWarning;
  // Where the earlier aircraft.cfg.bak is kept, and why, when a failed
  // --backup could not put it back in its place; empty otherwise.
  std::string earlierBackup;

  bool Succeeded() const { return status.Ok(); }
  // One line for people: "aircraft.cfg rebuilt", or the status's message
  // with the notes of what could not be removed or put back.
  std::string Describe() const;
};

// A step of the caller's that a mode runs under its lock once aircraft.cfg
// is in place (not in a dry run), before it reports success: a failure is
// the run's, its status the outcome's.
using WhileLocked = std::function<Status()>;

// Runs on one aircraft.cfg take turns: every mode that changes it takes this
// lock first, named after the file that will be replaced (after links), so
// that runs through links to one file share it, waiting for another run at
// most `waitMs`. Once it holds the lock, what a killed run of any mode may
// have left goes. Where the file system cannot lock, the run goes on without
// the lock and the outcome's `lockWarning` says so.
MergeOutcome LockAircraft(const ConfigFileSet& files, FileOps& ops, int waitMs,
                          std::unique_ptr<files::FileLock>* lock);

// The check every mode makes first, before it touches a file, so that all of
// them work up to one length of folder and stop at the next: the folder is
// refused (an invalid argument) when the longest name made beside
// aircraft.cfg would not fit the system's path limit (PathRoomProblem).
Status CheckPathRoom(const ConfigFileSet& files);

MergeOutcome MergeConfiguration(const ConfigFileSet& files, FileOps& ops);
// The same on the platform's real file operations.
MergeOutcome MergeConfiguration(const ConfigFileSet& files);

struct MergeOptions {
  // Read both inputs and report, and ask the system whether the files could
  // be written, but create, change and delete nothing (and take no lock).
  bool dryRun = false;
  // Also keep the replaced aircraft.cfg as aircraft.cfg.bak, under the same
  // lock: rebuilt means aircraft.cfg holds the merge and aircraft.cfg.bak the
  // text it replaced; not rebuilt, that both are as they were.
  bool backup = false;
  size_t blockSize = kDefaultBlockSize;
  // How long a run waits for another run on the same aircraft.cfg to end.
  int lockWaitMs = files::kLockWaitMs;
  // When set, called once the head is written (with dryRun too, under the
  // lock): what it writes to `out` joins the head, ahead of core.cfg. A
  // failure stops the merge with that status.
  std::function<Status(TextWriter& out)> addToHead;
  // When set, run once aircraft.cfg (and with backup its backup) is in place.
  WhileLocked afterWrite;
};

// What a merge did, or with dryRun would do, in figures for people.
struct MergeReport {
  MergeOutcome outcome;
  uint64_t headBytes = 0;    // bytes the head of aircraft.cfg gives the result
  uint64_t addedBytes = 0;   // bytes addToHead adds to the head
  bool headStopped = false;  // a stop line ended the head
  uint64_t stopLine = 0;     // 1-based line of aircraft.cfg where the head stopped
  uint64_t coreBytes = 0;    // bytes core.cfg gives the result
};

// Runs the merge. Runs on the same aircraft.cfg (from any program) take
// turns: each holds the lock file <aircraft.cfg>.lock, after links, from
// start to end, and one that waits longer than options.lockWaitMs gives up;
// where the file system cannot lock, the outcome's `lockWarning` says so.
// Raises nothing, not even for a failed allocation.
MergeReport RunMerge(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options);

// Puts aircraft.cfg.bak back in place of aircraft.cfg (the uninstall step of
// an installer), under the merge's lock, as crash-safe as the merge: the
// backup's bytes and permission bits replace aircraft.cfg atomically, then
// the backup goes. A backup that is no regular file (a link, whatever it
// leads to; a FIFO, a folder) is refused. On failure aircraft.cfg keeps its
// bytes and the backup stays. A backup that could not be removed after the
// restore is named in `leftover` of an otherwise successful (Succeeded)
// outcome.
// `afterWrite`, when set, runs once the backup is back and gone.
MergeOutcome RestoreBackup(const ConfigFileSet& files, FileOps& ops,
                           int lockWaitMs = files::kLockWaitMs,
                           const WhileLocked& afterWrite = nullptr);

}  // namespace merge
