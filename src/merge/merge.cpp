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

using files::Failure;
using files::Replacement;

// The program's own files beside aircraft.cfg (beside the link, when it is
// one): the backup, and where --backup sets an earlier one aside meanwhile.
std::string BackupOf(const ConfigFileSet& files) { return files.AircraftCfgPath + ".bak"; }
std::string EarlierBackupOf(const ConfigFileSet& files) { return BackupOf(files) + ".old"; }

MergeStatus StatusOf(Failure::Step step) {
  switch (step) {
    case Failure::Step::kNone:
      return MergeStatus::Rebuilt;
    case Failure::Step::kLock:
      return MergeStatus::LockFailed;
    case Failure::Step::kResolve:
    case Failure::Step::kCreate:
      return MergeStatus::TempNotCreated;
    case Failure::Step::kWrite:
    case Failure::Step::kSync:
    case Failure::Step::kClose:
      return MergeStatus::WriteFailed;
    case Failure::Step::kReadOnly:
      return MergeStatus::AircraftReadOnly;
    default:
      return MergeStatus::ReplaceFailed;
  }
}

// Adds "PATH (CAUSE)" to a list of such notes.
void AddNote(std::string* notes, const std::string& path, const files::Status& status) {
  if (!notes->empty()) *notes += ", ";
  *notes += path + " (" + status.Message() + ")";
}

// Copies all bytes of `in` to the temp; the failed outcome, or Rebuilt.
MergeOutcome CopyBytes(files::File& in, files::Replacement& out, const std::string& from) {
  std::vector<char> block(kDefaultBlockSize);
  for (;;) {
    size_t count = 0;
    files::Status status = in.Read(block.data(), block.size(), &count);
    if (!status.Ok()) return OutcomeOf(MergeStatus::ReadFailed, from, "could not be read", status);
    if (count == 0) break;
    status = out.Out().Write(block.data(), count);
    if (!status.Ok()) {
      return OutcomeOf(MergeStatus::WriteFailed, out.TempPath(), "could not be written", status);
    }
  }
  const files::Status closed = in.Close();
  if (!closed.Ok()) return OutcomeOf(MergeStatus::ReadFailed, from, "could not be closed", closed);
  return MergeOutcome();
}

// Writes to the temp (none in a dry run) and shows a listener what is
// written: the head, then core.cfg's text, but not what it adds itself.
class ListenerTee : public files::File {
 public:
  enum class Part { kHead, kAdded, kCore };

  ListenerTee(files::File* out, MergeListener* listener) : out_(out), listener_(listener) {}

  files::Status Read(char*, size_t, size_t*) override {
    return files::Status::IOError("not readable");
  }
  files::Status Write(const char* data, size_t size) override {
    if (part_ == Part::kHead) listener_->Head(data, size);
    if (part_ == Part::kCore) listener_->Core(data, size);
    return out_ != nullptr ? out_->Write(data, size) : files::Status();
  }
  files::Status Sync() override { return files::Status(); }
  files::Status Close() override { return files::Status(); }
  // What is written from now on.
  void Begin(Part part) { part_ = part; }

 private:
  files::File* out_;
  MergeListener* listener_;
  Part part_ = Part::kHead;
};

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

// The copy of `in` that `out` is to hold, made durable; the failed outcome,
// or Rebuilt.
MergeOutcome CopyDurably(files::File& in, Replacement& out, const std::string& from) {
  const MergeOutcome copied = CopyBytes(in, out, from);
  return copied.Rebuilt() ? OutcomeOf(out.Ready()) : copied;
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
    Failure failure = files::CheckOwnReplaceable(ops_, backup_);
    if (failure.Ok()) failure = Replacement::Begin(ops_, Plan(), &copy_);
    if (!failure.Ok()) return Failed(OutcomeOf(failure));
    std::unique_ptr<files::File> in;
    const files::Status opened = ops_.OpenForReading(aircraft_, &in);
    if (!opened.Ok()) {
      return Failed(OutcomeOf(MergeStatus::BackupFailed, aircraft_, "could not be opened", opened));
    }
    return Failed(CopyDurably(*in, *copy_, aircraft_));
  }

  // Steps 2 to 5, with `replaceAircraft` as step 4.
  template <typename ReplaceAircraft>
  MergeOutcome Swap(ReplaceAircraft replaceAircraft) {
    const files::Status setAside = ops_.Rename(backup_, earlier_);
    if (!setAside.Ok() && !setAside.NotFound()) {
      return Failed(OutcomeOf(FailureOf(Failure::Step::kReplace, backup_, setAside)));
    }
    hadEarlier_ = setAside.Ok();
    stage_ = Stage::kSetAside;
    MergeOutcome outcome = Failed(OutcomeOf(copy_->Commit(false)));
    if (outcome.Rebuilt()) {
      stage_ = Stage::kCopyInPlace;
      outcome = OutcomeOf(replaceAircraft());
    }
    if (!outcome.Rebuilt()) return PutBack(outcome);
    stage_ = Stage::kSettled;
    const files::Status removed = ops_.Delete(earlier_);
    if (!removed.Ok() && !removed.NotFound()) AddNote(&outcome.leftover, earlier_, removed);
    return outcome;
  }

  // Steps 1 to 3 as a dry run sees them, changing nothing: a place for the
  // copy and for the backup, and room to set an earlier one aside.
  MergeOutcome Check() {
    Failure failure = files::CheckReplacement(ops_, Plan(), false);
    files::FileInfo backup;
    const files::Status inspected = ops_.Inspect(backup_, &backup);
    if (failure.Ok() && !inspected.Ok()) {
      failure = FailureOf(Failure::Step::kReplace, backup_, inspected);
    }
    // An earlier backup is set aside in place of whatever is there.
    if (failure.Ok() && backup.kind != files::FileInfo::Kind::kMissing) {
      failure = files::CheckLeftover(ops_, earlier_);
      if (!failure.Ok()) failure.step = Failure::Step::kReplace;
    }
    return AsBackupFailure(OutcomeOf(failure));
  }

 private:
  enum class Stage { kSettled, kSetAside, kCopyInPlace };

  Replacement::Plan Plan() const {
    return Replacement::Plan{backup_, backup_ + ".tmp", aircraft_, files::kDefaultMode, false};
  }

  static MergeOutcome AsBackupFailure(MergeOutcome outcome) {
    if (!outcome.Rebuilt()) outcome.status = MergeStatus::BackupFailed;
    return outcome;
  }

  // A failure of the backup's own steps; the copy goes with it.
  MergeOutcome Failed(MergeOutcome outcome) {
    if (outcome.Rebuilt() || !copy_) return AsBackupFailure(outcome);
    const files::Status removed = copy_->Abandon();
    if (!removed.Ok()) AddNote(&outcome.leftover, copy_->TempPath(), removed);
    return AsBackupFailure(outcome);
  }

  // After a failure of step 3 or 4: the earlier backup back in its place, or
  // the new one removed when there was none. When the earlier one cannot go
  // back, the new one goes anyway, so that the next run finds no backup and
  // puts the earlier one back. The files first, the words after: out of
  // memory, the files still go back.
  MergeOutcome PutBack(MergeOutcome outcome = MergeOutcome()) {
    const bool copyInPlace = stage_ == Stage::kCopyInPlace;
    stage_ = Stage::kSettled;
    files::Status back;
    if (hadEarlier_) {
      back = ops_.Rename(earlier_, backup_);
      if (back.Ok()) return outcome;
    }
    const files::Status removed = copyInPlace ? ops_.Delete(backup_) : files::Status();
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
      report.outcome.unlocked = unlocked_;
      return report;
    } catch (const std::bad_alloc&) {
      // Nothing here may need memory: the temp goes, the lock with it, and
      // the outcome holds no text but a short one.
      temp_.reset();
      lock_.reset();
      MergeReport report;
      report.outcome.status = MergeStatus::OutOfMemory;
      report.outcome.cause = "out of memory";
      return report;
    }
  }

 private:
  MergeReport Steps() {
    report_.outcome = CheckPathRoom(files_);
    if (!report_.outcome.Rebuilt()) return report_;
    if (!options_.dryRun && !(Lock() && CreateTemp())) return report_;
    files::File* temp = temp_ ? &temp_->Out() : nullptr;
    ListenerTee tee(temp, options_.listener);
    TextWriter out(options_.listener != nullptr ? &tee : temp, options_.blockSize);
    const bool copyFlag = CopyAircraftHead(out);
    if (!failed_ && options_.listener != nullptr) AddToHead(out, tee);
    if (!failed_) CopyCore(out, copyFlag);
    if (!failed_ && !out.Flush() && !options_.dryRun) {
      Fail(MergeStatus::WriteFailed, temp_->TempPath(), "could not be written", out.Error());
    }
    if (!failed_) Finish(copyFlag);
    if (failed_) Abandon();
    return report_;
  }

  bool Lock() {
    report_.outcome = LockAircraft(files_, ops_, options_.lockWaitMs, &lock_);
    unlocked_ = report_.outcome.unlocked;
    return report_.outcome.Rebuilt();
  }

  Replacement::Plan TempPlan() const {
    return Replacement::Plan{files_.AircraftCfgPath, files_.TempCfgPath, "", files::kDefaultMode};
  }

  // Step 1. On failure nothing else is opened, changed or removed.
  bool CreateTemp() {
    const Failure failure = Replacement::Begin(ops_, TempPlan(), &temp_);
    if (!failure.Ok()) Note(failure);
    return failure.Ok();
  }

  // Step 2: the head of aircraft.cfg. True when aircraft.cfg opened (the copy
  // flag); a failure on the way sets failed_.
  bool CopyAircraftHead(TextWriter& out) {
    std::unique_ptr<files::File> aircraft;
    const files::Status opened = ops_.OpenForReading(files_.AircraftCfgPath, &aircraft);
    if (!opened.Ok()) {
      // Only a missing aircraft.cfg leaves core_tmp.cfg with the core text; a
      // refused one (not a file, held by another program) ends the merge.
      Note(MergeStatus::AircraftNotOpened, files_.AircraftCfgPath, "could not be opened", opened);
      failed_ = !opened.NotFound();
      return false;
    }
    TextReader in(*aircraft, options_.blockSize);
    const HeadResult head = CopyHead(in, out);
    report_.headStopped = head.stopped;
    report_.stopLine = head.stopLine;
    report_.headBytes = out.BytesWritten();
    if (head.stopped && options_.listener != nullptr && out.Flush()) options_.listener->Tail(in);
    CheckStreams(in, out, *aircraft, files_.AircraftCfgPath);
    return true;
  }

  // What the listener adds follows the head; what it sees next is core.cfg.
  // A failed write is found when core.cfg is copied.
  void AddToHead(TextWriter& out, ListenerTee& tee) {
    if (!out.Flush()) return;
    tee.Begin(ListenerTee::Part::kAdded);
    const MergeOutcome added = options_.listener->EndHead(out);
    if (!added.Rebuilt()) {
      report_.outcome = added;
      failed_ = true;
      return;
    }
    report_.addedBytes = out.BytesWritten() - report_.headBytes;
    if (out.Flush()) tee.Begin(ListenerTee::Part::kCore);
  }

  // Step 3: all of core.cfg. Without it, a merge that holds the head of
  // aircraft.cfg gives up rather than cut aircraft.cfg down to its head.
  void CopyCore(TextWriter& out, bool copyFlag) {
    std::unique_ptr<files::File> core;
    const files::Status opened = ops_.OpenForReading(files_.CoreCfgPath, &core);
    if (!opened.Ok()) {
      if (copyFlag) {
        Fail(MergeStatus::CoreNotOpened, files_.CoreCfgPath, "could not be opened", opened);
      }
      return;
    }
    TextReader in(*core, options_.blockSize);
    CopyAll(in, out);
    report_.coreBytes = out.BytesWritten() - report_.headBytes - report_.addedBytes;
    CheckStreams(in, out, *core, files_.CoreCfgPath);
  }

  void CheckStreams(const TextReader& in, const TextWriter& out, files::File& input,
                    const std::string& inputPath) {
    if (in.Failed())
      return Fail(MergeStatus::ReadFailed, inputPath, "could not be read", in.Error());
    if (out.Failed()) {
      return Fail(MergeStatus::WriteFailed, temp_->TempPath(), "could not be written", out.Error());
    }
    const files::Status closed = input.Close();
    if (!closed.Ok()) Fail(MergeStatus::ReadFailed, inputPath, "could not be closed", closed);
  }

  // Steps 4 to 6: the new text, made durable, takes the place of aircraft.cfg
  // in one step; without aircraft.cfg, core_tmp.cfg stays with the core text.
  // A dry run asks instead whether that could be done.
  void Finish(bool copyFlag) {
    if (!copyFlag) {
      const Failure kept = options_.dryRun ? Failure() : temp_->Keep();
      if (!kept.Ok()) Note(kept);
      failed_ = !kept.Ok();
      return;
    }
    report_.outcome = options_.dryRun ? WouldCommit() : Commit();
    failed_ = !report_.outcome.Rebuilt();
  }

  // A read-only aircraft.cfg is left alone, as a refused copy would leave it;
  // so is one that disappeared meanwhile. All is checked before anything
  // is renamed, the backup's steps too (BackupStep).
  MergeOutcome Commit() {
    Failure failure = temp_->Ready();
    if (failure.Ok()) failure = files::CheckReplaceable(ops_, files_.AircraftCfgPath, true);
    if (!failure.Ok() || !options_.backup) {
      return OutcomeOf(failure.Ok() ? temp_->Commit(true) : failure);
    }
    BackupStep backup(files_, ops_);
    const MergeOutcome prepared = backup.Prepare();
    if (!prepared.Rebuilt()) return prepared;
    return backup.Swap([this] { return temp_->Commit(true); });
  }

  // What Commit() would meet, asked of the system without changing anything.
  MergeOutcome WouldCommit() {
    const MergeOutcome outcome = OutcomeOf(files::CheckReplacement(ops_, TempPlan(), true));
    return outcome.Rebuilt() && options_.backup ? BackupStep(files_, ops_).Check() : outcome;
  }

  void Note(const Failure& failure) { report_.outcome = OutcomeOf(failure); }

  // Records why the merge will not rebuild, with the system's words for it.
  void Note(MergeStatus status, const std::string& path, const char* action,
            const files::Status& cause) {
    report_.outcome = OutcomeOf(status, path, action, cause);
  }

  void Fail(MergeStatus status, const std::string& path, const char* action,
            const files::Status& cause) {
    Note(status, path, action, cause);
    failed_ = true;
  }

  // After a failure: aircraft.cfg stays as it is and core_tmp.cfg goes; a
  // temp that will not go is reported with the rest.
  void Abandon() {
    if (!temp_) return;
    const files::Status removed = temp_->Abandon();
    if (!removed.Ok()) AddNote(&report_.outcome.leftover, temp_->TempPath(), removed);
  }

  const ConfigFileSet& files_;
  FileOps& ops_;
  MergeOptions options_;
  // Declared before the temp, so that the temp goes before the lock does.
  std::unique_ptr<files::FileLock> lock_;
  std::unique_ptr<Replacement> temp_;
  MergeReport report_;
  std::string unlocked_;  // the outcome's `unlocked`, whatever comes after the lock
  bool failed_ = false;
};

}  // namespace

MergeOutcome OutcomeOf(MergeStatus status, const std::string& path, const char* action,
                       const files::Status& cause) {
  return FailedOutcome(status, path, action, cause.Message());
}

MergeOutcome OutcomeOf(const Failure& failure) {
  if (failure.Ok()) return MergeOutcome();
  return OutcomeOf(StatusOf(failure.step), failure.path, failure.Action(), failure.status);
}

// Whichever way the run goes on, with the lock or without, a killed run's
// leftovers go first.
MergeOutcome LockAircraft(const ConfigFileSet& files, FileOps& ops, int waitMs,
                          std::unique_ptr<files::FileLock>* lock) {
  std::string target;
  if (!ops.ResolveLinks(files.AircraftCfgPath, &target).Ok()) target = files.AircraftCfgPath;
  const std::string lockPath = target + ".lock";
  const files::Status status = files::LockWithin(ops, lockPath, waitMs, lock);
  MergeOutcome outcome;
  if (status.Unsupported()) {
    outcome.unlocked = files::FailureOf(Failure::Step::kLock, lockPath, status).Describe();
  } else if (!status.Ok()) {
    return OutcomeOf(files::FailureOf(Failure::Step::kLock, lockPath, status));
  }
  ClearLeftovers(files, ops, target);
  return outcome;
}

MergeOutcome FailedOutcome(MergeStatus status, const std::string& path, const std::string& action,
                           const std::string& cause) {
  MergeOutcome outcome;
  outcome.status = status;
  outcome.path = path;
  outcome.action = action;
  outcome.cause = cause;
  return outcome;
}

std::string MergeOutcome::Describe() const {
  if (Rebuilt()) return "aircraft.cfg rebuilt";
  std::string line = path.empty() ? "aircraft.cfg not rebuilt" : path + ": " + action;
  if (!cause.empty()) line += " (" + cause + ")";
  if (!leftover.empty()) line += "; could not remove " + leftover;
  if (!earlierBackup.empty()) {
    line += "; the earlier backup could not be put back and is kept as " + earlierBackup;
  }
  return line;
}

MergeOutcome CheckPathRoom(const ConfigFileSet& files) {
  const std::string problem = PathRoomProblem(files);
  if (problem.empty()) return MergeOutcome();
  return FailedOutcome(MergeStatus::FolderTooLong, FolderOfSet(files),
                       "is too long a path for the files made in it", problem);
}

namespace {

// The backup's bytes and permission bits in place of aircraft.cfg, then the
// backup gone; under the lock.
MergeOutcome PutBackBackup(const ConfigFileSet& files, FileOps& ops) {
  const std::string backup = BackupOf(files);
  std::unique_ptr<files::File> in;
  const files::Status opened = ops.OpenOwnForReading(backup, &in);
  if (!opened.Ok()) {
    return OutcomeOf(MergeStatus::AircraftNotOpened, backup, "could not be opened", opened);
  }
  std::unique_ptr<Replacement> out;
  const Replacement::Plan plan{files.AircraftCfgPath, files.AircraftCfgPath + ".tmp", backup,
                               files::kDefaultMode};
  MergeOutcome outcome = OutcomeOf(Replacement::Begin(ops, plan, &out));
  if (outcome.Rebuilt()) outcome = CopyDurably(*in, *out, backup);
  if (outcome.Rebuilt()) outcome = OutcomeOf(out->Commit(false));
  if (!outcome.Rebuilt()) return outcome;
  const files::Status removed = ops.Delete(backup);
  if (!removed.Ok()) AddNote(&outcome.leftover, backup, removed);
  return outcome;
}

}  // namespace

// The backup's copy goes in first, crash-safe like any replacement, and the
// backup itself only then, so that a failure at any point loses neither. The
// backup is read only when it is a regular file, never through a link, so
// that nobody can have another file put in place of aircraft.cfg.
MergeOutcome RestoreBackup(const ConfigFileSet& files, FileOps& ops, int lockWaitMs) {
  const MergeOutcome room = CheckPathRoom(files);
  if (!room.Rebuilt()) return room;
  std::unique_ptr<files::FileLock> lock;
  const MergeOutcome locked = LockAircraft(files, ops, lockWaitMs, &lock);
  if (!locked.Rebuilt()) return locked;
  MergeOutcome outcome = PutBackBackup(files, ops);
  outcome.unlocked = locked.unlocked;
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
