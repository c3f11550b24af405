// The configuration merge: rebuilds aircraft.cfg from its own lines ahead of
// the first "[General]" line followed by the whole of core.cfg, through
// core_tmp.cfg. It raises nothing and shows nothing; it returns what happened.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_ops.h"
#include "merge/config_files.h"
#include "merge/text_stream.h"

namespace merge {

using files::FileOps;

enum class MergeStatus {
  Rebuilt,            // aircraft.cfg replaced with the merged text
  LockFailed,         // another run holds the folder, or its lock file is refused
  TempNotCreated,     // core_tmp.cfg could not be created
  AircraftNotOpened,  // aircraft.cfg missing or refused
  CoreNotOpened,      // core.cfg missing or refused
  ReadFailed,         // a read of aircraft.cfg or core.cfg failed
  WriteFailed,        // a write, flush or close of core_tmp.cfg failed
  AircraftReadOnly,   // aircraft.cfg may not be replaced
  ReplaceFailed,      // core_tmp.cfg could not replace aircraft.cfg
  BackupFailed,       // aircraft.cfg.bak could not be made
  OutOfMemory,        // the merge's buffers could not be had
  FolderTooLong,      // a file made in the folder would have too long a path
};

struct MergeOutcome {
  MergeStatus status = MergeStatus::Rebuilt;
  std::string path;    // the file the reason is about; empty when rebuilt
  std::string action;  // what went wrong with it, e.g. "could not be read"
  std::string cause;   // the system's words for it, when it gave any
  // A temp that a failed merge could not remove, and why; empty when none.
  std::string leftover;

  bool Rebuilt() const { return status == MergeStatus::Rebuilt; }
  // One line for people: "aircraft.cfg rebuilt" or, e.g.,
  // "/x/core.cfg: could not be opened (No such file or directory)".
  std::string Describe() const;
};

// The check every mode makes first, before it touches a file, so that all of
// them work up to one length of folder and stop at the next: FolderTooLong
// when the longest name made beside aircraft.cfg would not fit the system's
// path limit (PathRoomProblem), else Rebuilt.
MergeOutcome CheckPathRoom(const ConfigFileSet& files);

MergeOutcome MergeConfiguration(const ConfigFileSet& files, FileOps& ops);
// The same on the platform's real file operations.
MergeOutcome MergeConfiguration(const ConfigFileSet& files);

struct MergeOptions {
  // Read both inputs and report, but create, change and delete nothing.
  bool dryRun = false;
  // First keep the old aircraft.cfg as aircraft.cfg.bak, under the same lock.
  bool backup = false;
  size_t blockSize = kDefaultBlockSize;
  // How long a run waits for another run on the same aircraft.cfg to end.
  int lockWaitMs = 10000;
  // When set, also receives the head of aircraft.cfg as the merge writes it
  // (CR LF line ends), then is closed; with dryRun too.
  files::File* headCopy = nullptr;
};

// What a merge did, or with dryRun would do, in figures for people.
struct MergeReport {
  MergeOutcome outcome;
  uint64_t headBytes = 0;    // bytes the head of aircraft.cfg gives the result
  bool headStopped = false;  // a stop line ended the head
  uint64_t stopLine = 0;     // 1-based line of aircraft.cfg where the head stopped
  uint64_t coreBytes = 0;    // bytes core.cfg gives the result
};

// Runs the merge. Runs on the same aircraft.cfg (from any program) take
// turns: each holds the lock file <aircraft.cfg>.lock, after links, from
// start to end, and one that waits longer than options.lockWaitMs gives up.
// Raises nothing, not even for a failed allocation.
MergeReport RunMerge(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options);

// Copies `from` to `to` byte for byte, with the permission bits of `from`,
// through a temporary file beside `to` (`to` + ".tmp"), which then replaces
// `to` atomically. A read-only `to` is left alone.
MergeOutcome BackupFile(const std::string& from, const std::string& to, FileOps& ops);

// Puts aircraft.cfg.bak back in place of aircraft.cfg (the uninstall step of
// an installer), under the merge's lock, as crash-safe as the merge: the
// backup's bytes and permission bits replace aircraft.cfg atomically, then
// the backup goes. On failure aircraft.cfg keeps its bytes and the backup
// stays. A backup that could not be removed after the restore is named in
// `leftover` of an otherwise successful (Rebuilt) outcome.
MergeOutcome RestoreBackup(const ConfigFileSet& files, FileOps& ops, int lockWaitMs = 10000);

}  // namespace merge
