// The merge's steps and every failure path. The new text is made complete and
// durable in core_tmp.cfg before it replaces aircraft.cfg in one rename, so
// aircraft.cfg only ever holds its old bytes or the new ones; and runs on one
// aircraft.cfg take turns under its lock, so that no two write one temp.
#include "merge/merge.h"

#include <new>
#include <utility>
#include <vector>

#include "files/safe_files.h"
#include "merge/merge_engine.h"

namespace merge {
namespace {

using files::Replacement;

// The program's own files beside aircraft.cfg (beside the link, when it is
// one): the backup, and where --backup sets an earlier one aside meanwhile.
std::string BackupOf(const ConfigFileSet& files) { return files.AircraftCfgPath + ".bak"; }
std::string EarlierBackupOf(const ConfigFileSet& files) { return BackupOf(files) + ".old"; }

// Adds "PATH (CAUSE)" to a list of such notes.
void AddNote(std::string* notes, const std::string& path, const Status& status) {
  if (!notes->empty()) *notes += ", ";
  *notes += path + " (" + status.Message() + ")";
}

// Copies all bytes of `in` to the temp.
Status CopyBytes(files::File& in, files::Replacement& out, const std::string& from) {
  std::vector<char> block(kDefaultBlockSize);
  for (;;) {
    size_t count = 0;
    Status status = in.Read(block.data(), block.size(), &count);
    if (!status.Ok()) return Status::IOError(from, "could not be read", status);
    if (count == 0) break;
    status = out.Out().Write(block.data(), count);
    if (!status.Ok()) return Status::IOError(out.TempPath(), "could not be written", status);
  }
  const Status closed = in.Close();
  return closed.Ok() ? Status() : Status::IOError(from, "could not be closed", closed);
}

// Why a merge that ran out of memory stopped. The words need memory too:
// while there is none, the short ones, which a string holds in itself.
Status OutOfMemory() {
  try {
    return Status::IOError("aircraft.cfg not rebuilt (out of memory)");
  } catch (const std::bad_alloc&) {
    return Status::IOError("out of memory");
  }
}

// Once the lock is held (or the file system has none), before anything
// else, what a killed run of any mode may have left goes: the temp of a
// restore (beside `target`, the file aircraft.cfg names) and of a backup;
// and an earlier backup that a killed --backup had set aside goes back in
// its place when nothing took it, else it goes too. What cannot go stays,
// and fails the step that needs its place for its own reason.
void ClearLeftovers(const ConfigFileSet& files, FileOps& ops, const std::string& target) {
  ops.Delete(target + ".tmp");
  ops.Delete(BackupOf(files) + ".tmp");
  files::FileInfo backup;
  if (!ops.Inspect(BackupOf(files), &backup).Ok()) return;
  if (backup.kind == files::FileInfo::Kind::kMissing) {
    ops.Rename(EarlierBackupOf(files), BackupOf(files));
  } else {
    ops.Delete(EarlierBackupOf(files));
  }
}

// The copy of `in` that `out` is to hold, made durable.
Status CopyDurably(files::File& in, Replacement& out, const std::string& from) {
  const Status copied = CopyBytes(in, out, from);
  return copied.Ok() ? out.Ready() : copied;
}

// --backup: aircraft.cfg.bak is to hold the text the merge replaces, and a
// run that fails must leave both files as they were. The steps, in order:
//   1. a copy of aircraft.cfg is made durable as aircraft.cfg.bak.tmp (the
//      merge's own temp is durable already), and every check passes;
//   2. the earlier backup, if any, is set aside as aircraft.cfg.bak.old;
//   3. the copy becomes aircraft.cfg.bak;
//   4. the merge's temp replaces aircraft.cfg;
//   5. the earlier backup goes.
// A crash at any moment so leaves as aircraft.cfg.bak the earlier backup,
// none (between 2 and 3, when the next run puts the earlier one back), or
// the text aircraft.cfg held before the merge: never a text newer than
// aircraft.cfg's. A failure of 3 or 4 puts the earlier backup back (or
// removes the new one when there was none), so a failed run leaves both as
// they were; only when that fails too does the outcome say where the earlier
// one is. Backing up before replacing, not after, means that no failure can
// leave aircraft.cfg changed with the backup unmade.
class BackupStep {
 public:
  BackupStep(const ConfigFileSet& files, FileOps& ops)
      : ops_(ops),
        aircraft_(files.AircraftCfgPath),
        backup_(BackupOf(files)),
        earlier_(EarlierBackupOf(files)) {}
  // A run cut short by running out of memory still puts things back.
  ~BackupStep() {
    try {
      if (stage_ != Stage::kSettled) PutBack();
    } catch (const std::bad_alloc&) {
      // Only words were missing; PutBack() needs nothing else.
    }
  }
  BackupStep(const BackupStep&) = delete;
  BackupStep& operator=(const BackupStep&) = delete;

  // Step 1: the copy, durable, and a place for it.
  MergeOutcome Prepare() {
    Status status = files::CheckOwnReplaceable(ops_, backup_);
    if (status.Ok()) status = Replacement::Begin(ops_, Plan(), &copy_);
    if (!status.Ok()) return Failed(status);
    std::unique_ptr<files::File> in;
    const Status opened = ops_.OpenForReading(aircraft_, &in);
    if (!opened.Ok()) return Failed(Status::IOError(aircraft_, "could not be opened", opened));
    return Failed(CopyDurably(*in, *copy_, aircraft_));
  }

  // Steps 2 to 5, with `replaceAircraft` as step 4.
  template <typename ReplaceAircraft>
  MergeOutcome Swap(ReplaceAircraft replaceAircraft) {
    const Status setAside = ops_.Rename(backup_, earlier_);
    if (!setAside.Ok() && !setAside.NotFound()) {
      return Failed(Status::IOError(backup_, "could not be replaced", setAside));
    }
    hadEarlier_ = setAside.Ok();
    stage_ = Stage::kSetAside;
    MergeOutcome outcome = Failed(copy_->Commit(false));
    if (outcome.Succeeded()) {
      stage_ = Stage::kCopyInPlace;
      outcome.status = replaceAircraft();
    }
    if (!outcome.Succeeded()) return PutBack(outcome);
    stage_ = Stage::kSettled;
    const Status removed = ops_.Delete(earlier_);
    if (!removed.Ok() && !removed.NotFound()) AddNote(&outcome.leftover, earlier_, removed);
    return outcome;
  }

  // Steps 1 to 3 as a dry run sees them, changing nothing: a place for the
  // copy and for the backup, and room to set an earlier one aside.
  Status Check() {
    const Status status = files::CheckReplacement(ops_, Plan(), false);
    if (!status.Ok()) return status;
    files::FileInfo backup;
    const Status inspected = ops_.Inspect(backup_, &backup);
    if (!inspected.Ok()) return Status::IOError(backup_, "could not be replaced", inspected);
    // An earlier backup is set aside in place of whatever is there.
    if (backup.kind == files::FileInfo::Kind::kMissing) return Status();
    const Status room = files::CheckLeftover(ops_, earlier_);
    return room.Ok() ? Status() : Status::IOError(earlier_, "could not be replaced", room);
  }

 private:
  enum class Stage { kSettled, kSetAside, kCopyInPlace };

  Replacement::Plan Plan() const {
    return Replacement::Plan{backup_, backup_ + ".tmp", aircraft_, files::kDefaultMode, false};
  }

  // A failure of the backup's own steps; the copy goes with it.
  MergeOutcome Failed(Status status) {
    MergeOutcome outcome(std::move(status));
    if (outcome.Succeeded() || !copy_) return outcome;
    const Status removed = copy_->Abandon();
    if (!removed.Ok()) AddNote(&outcome.leftover, copy_->TempPath(), removed);
    return outcome;
  }

  // After a failure of step 3 or 4: the earlier backup back in its place, or
  // the new one removed when there was none. When the earlier one cannot go
  // back, the new one goes anyway, so that the next run finds no backup and
  // puts the earlier one back. The files first, the words after: out of
  // memory, the files still go back.
  MergeOutcome PutBack(MergeOutcome outcome = MergeOutcome()) {
    const bool copyInPlace = stage_ == Stage::kCopyInPlace;
    stage_ = Stage::kSettled;
    Status back;
    if (hadEarlier_) {
      back = ops_.Rename(earlier_, backup_);
      if (back.Ok()) return outcome;
    }
    const Status removed = copyInPlace ? ops_.Delete(backup_) : Status();
    if (hadEarlier_) AddNote(&outcome.earlierBackup, earlier_, back);
    if (!removed.Ok()) AddNote(&outcome.leftover, backup_, removed);
    return outcome;
  }

  FileOps& ops_;
  const std::string aircraft_;
  const std::string backup_;
  const std::string earlier_;
  std::unique_ptr<Replacement> copy_;
  Stage stage_ = Stage::kSettled;
  bool hadEarlier_ = false;
};

class Merger {
 public:
  Merger(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options)
      : files_(files), ops_(ops), options_(options) {}

  MergeReport Run() {
    try {
      MergeReport report = Steps();
      report.outcome.lockWarning = lockWarning_;
      return report;
    } catch (const std::bad_alloc&) {
      // Nothing here may need memory: the temp goes, the lock with it.
      temp_.reset();
      lock_.reset();
    }
    MergeReport report;
    report.outcome.status = OutOfMemory();
    return report;
  }

 private:
  MergeReport Steps() {
    report_.outcome.status = CheckPathRoom(files_);
    if (!report_.outcome.Succeeded()) return report_;
    if (!options_.dryRun && !(Lock() && CreateTemp())) return report_;
    TextWriter out(temp_ ? &temp_->Out() : nullptr, options_.blockSize);
    const bool copyFlag = CopyAircraftHead(out);
    if (!failed_ && options_.addToHead) AddToHead(out);
    if (!failed_) CopyCore(out, copyFlag);
    if (!failed_ && !out.Flush() && !options_.dryRun) {
      Fail(Status::IOError(temp_->TempPath(), "could not be written", out.Error()));
    }
    if (!failed_) Finish(copyFlag);
    if (failed_) Abandon();
    if (!failed_ && copyFlag && !options_.dryRun && options_.afterWrite) {
      report_.outcome.status = options_.afterWrite();
    }
    return report_;
  }

  bool Lock() {
    report_.outcome = LockAircraft(files_, ops_, options_.lockWaitMs, &lock_);
    lockWarning_ = report_.outcome.lockWarning;
    return report_.outcome.Succeeded();
  }

  Replacement::Plan TempPlan() const {
    return Replacement::Plan{files_.AircraftCfgPath, files_.TempCfgPath, "", files::kDefaultMode};
  }

  // Step 1. On failure nothing else is opened, changed or removed.
  bool CreateTemp() {
    report_.outcome.status = Replacement::Begin(ops_, TempPlan(), &temp_);
    return report_.outcome.Succeeded();
  }

  // Step 2: the head of aircraft.cfg. True when aircraft.cfg opened (the copy
  // flag); a failure on the way sets failed_.
  bool CopyAircraftHead(TextWriter& out) {
    std::unique_ptr<files::File> aircraft;
    const Status opened = ops_.OpenForReading(files_.AircraftCfgPath, &aircraft);
    if (!opened.Ok()) {
      // Only a missing aircraft.cfg leaves core_tmp.cfg with the core text; a
      // refused one (not a file, held by another program) ends the merge.
      report_.outcome.status =
          Status::IOError(files_.AircraftCfgPath, "could not be opened", opened);
      failed_ = !opened.NotFound();
      return false;
    }
    TextReader in(*aircraft, options_.blockSize);
    const HeadResult head = CopyHead(in, out);
    report_.headStopped = head.stopped;
    report_.stopLine = head.stopLine;
    report_.headBytes = out.BytesWritten();
    CheckStreams(in, out, *aircraft, files_.AircraftCfgPath);
    return true;
  }

  // What addToHead adds follows the head. A failed write is found when
  // core.cfg is copied.
  void AddToHead(TextWriter& out) {
    if (!out.Flush()) return;
    const Status added = options_.addToHead(out);
    if (!added.Ok()) return Fail(added);
    report_.addedBytes = out.BytesWritten() - report_.headBytes;
    out.Flush();
  }

  // Step 3: all of core.cfg. Without it, a merge that holds the head of
  // aircraft.cfg gives up rather than cut aircraft.cfg down to its head.
  void CopyCore(TextWriter& out, bool copyFlag) {
    std::unique_ptr<files::File> core;
    const Status opened = ops_.OpenForReading(files_.CoreCfgPath, &core);
    if (!opened.Ok()) {
      if (copyFlag) Fail(Status::IOError(files_.CoreCfgPath, "could not be opened", opened));
      return;
    }
    TextReader in(*core, options_.blockSize);
    CopyAll(in, out);
    report_.coreBytes = out.BytesWritten() - report_.headBytes - report_.addedBytes;
    CheckStreams(in, out, *core, files_.CoreCfgPath);
  }

  void CheckStreams(const TextReader& in, const TextWriter& out, files::File& input,
                    const std::string& inputPath) {
    if (in.Failed()) return Fail(Status::IOError(inputPath, "could not be read", in.Error()));
    if (out.Failed()) {
      return Fail(Status::IOError(temp_->TempPath(), "could not be written", out.Error()));
    }
    const Status closed = input.Close();
    if (!closed.Ok()) Fail(Status::IOError(inputPath, "could not be closed", closed));
  }

  // Steps 4 to 6: the new text, made durable, takes the place of aircraft.cfg
  // in one step; without aircraft.cfg, core_tmp.cfg stays with the core text.
  // A dry run asks instead whether that could be done.
  void Finish(bool copyFlag) {
    if (!copyFlag) {
      const Status kept = options_.dryRun ? Status() : temp_->Keep();
      if (!kept.Ok()) Fail(kept);
      return;
    }
    report_.outcome = options_.dryRun ? WouldCommit() : Commit();
    failed_ = !report_.outcome.Succeeded();
  }

  // A read-only aircraft.cfg is left alone, as a refused copy would leave it;
  // so is one that disappeared meanwhile. All is checked before anything
  // is renamed, the backup's steps too (BackupStep).
  MergeOutcome Commit() {
    Status status = temp_->Ready();
    if (status.Ok()) status = files::CheckReplaceable(ops_, files_.AircraftCfgPath, true);
    if (!status.Ok() || !options_.backup) {
      return MergeOutcome(status.Ok() ? temp_->Commit(true) : status);
    }
    BackupStep backup(files_, ops_);
    const MergeOutcome prepared = backup.Prepare();
    if (!prepared.Succeeded()) return prepared;
    return backup.Swap([this] { return temp_->Commit(true); });
  }

  // What Commit() would meet, asked of the system without changing anything.
  MergeOutcome WouldCommit() {
    const Status status = files::CheckReplacement(ops_, TempPlan(), true);
    return MergeOutcome(status.Ok() && options_.backup ? BackupStep(files_, ops_).Check() : status);
  }

  // Records why the merge will not rebuild, and ends it.
  void Fail(Status status) {
    report_.outcome.status = std::move(status);
    failed_ = true;
  }

  // After a failure: aircraft.cfg stays as it is and core_tmp.cfg goes; a
  // temp that will not go is reported with the rest.
  void Abandon() {
    if (!temp_) return;
    const Status removed = temp_->Abandon();
    if (!removed.Ok()) AddNote(&report_.outcome.leftover, temp_->TempPath(), removed);
  }

  const ConfigFileSet& files_;
  FileOps& ops_;
  MergeOptions options_;
  // Declared before the temp, so that the temp goes before the lock does.
  std::unique_ptr<files::FileLock> lock_;
  std::unique_ptr<Replacement> temp_;
  MergeReport report_;
  std::string lockWarning_;  // the outcome's `lockWarning`, whatever comes after the lock
  bool failed_ = false;
};

}  // namespace

// Whichever way the run goes on, with the lock or without, a killed run's
// leftovers go first.
MergeOutcome LockAircraft(const ConfigFileSet& files, FileOps& ops, int waitMs,
                          std::unique_ptr<files::FileLock>* lock) {
  std::string target;
  if (!ops.ResolveLinks(files.AircraftCfgPath, &target).Ok()) target = files.AircraftCfgPath;
  const std::string lockPath = target + ".lock";
  const Status status = files::LockWithin(ops, lockPath, waitMs, lock);
  MergeOutcome outcome;
  if (!status.Ok()) {
    Status failure = Status::IOError(lockPath, "could not be locked", status);
    if (!failure.Unsupported()) return MergeOutcome(std::move(failure));
    outcome.lockWarning = failure.Message();
  }
  ClearLeftovers(files, ops, target);
  return outcome;
}

std::string MergeOutcome::Describe() const {
  if (Succeeded()) return "aircraft.cfg rebuilt";
  std::string line = status.Message();
  if (!leftover.empty()) line += "; could not remove " + leftover;
  if (!earlierBackup.empty()) {
    line += "; the earlier backup could not be put back and is kept as " + earlierBackup;
  }
  return line;
}

Status CheckPathRoom(const ConfigFileSet& files) {
  const std::string problem = PathRoomProblem(files);
  if (problem.empty()) return Status();
  return Status::IOError(FolderOfSet(files), "is too long a path for the files made in it",
                         Status::InvalidArgument(problem));
}

namespace {

// The backup's bytes and permission bits in place of aircraft.cfg, then the
// backup gone; under the lock.
MergeOutcome PutBackBackup(const ConfigFileSet& files, FileOps& ops) {
  const std::string backup = BackupOf(files);
  std::unique_ptr<files::File> in;
  const Status opened = ops.OpenOwnForReading(backup, &in);
  if (!opened.Ok()) return MergeOutcome(Status::IOError(backup, "could not be opened", opened));
  std::unique_ptr<Replacement> out;
  const Replacement::Plan plan{files.AircraftCfgPath, files.AircraftCfgPath + ".tmp", backup,
                               files::kDefaultMode};
  MergeOutcome outcome(Replacement::Begin(ops, plan, &out));
  if (outcome.Succeeded()) outcome.status = CopyDurably(*in, *out, backup);
  if (outcome.Succeeded()) outcome.status = out->Commit(false);
  if (!outcome.Succeeded()) return outcome;
  const Status removed = ops.Delete(backup);
  if (!removed.Ok()) AddNote(&outcome.leftover, backup, removed);
  return outcome;
}

}  // namespace

// The backup's copy goes in first, crash-safe like any replacement, and the
// backup itself only then, so that a failure at any point loses neither. The
// backup is read only when it is a regular file, never through a link, so
// that nobody can have another file put in place of aircraft.cfg.
MergeOutcome RestoreBackup(const ConfigFileSet& files, FileOps& ops, int lockWaitMs,
                           const WhileLocked& afterWrite) {
  const Status room = CheckPathRoom(files);
  if (!room.Ok()) return MergeOutcome(room);
  std::unique_ptr<files::FileLock> lock;
  const MergeOutcome locked = LockAircraft(files, ops, lockWaitMs, &lock);
  if (!locked.Succeeded()) return locked;
  MergeOutcome outcome = PutBackBackup(files, ops);
  if (outcome.Succeeded() && afterWrite) outcome.status = afterWrite();
  outcome.lockWarning = locked.lockWarning;
  return outcome;
}

MergeReport RunMerge(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options) {
  return Merger(files, ops, options).Run();
}

MergeOutcome MergeConfiguration(const ConfigFileSet& files, FileOps& ops) {
  return RunMerge(files, ops, MergeOptions()).outcome;
}

MergeOutcome MergeConfiguration(const ConfigFileSet& files) {
  return MergeConfiguration(files, files::RealFileOps());
}

}  // namespace merge
