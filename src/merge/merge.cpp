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

MergeOutcome OutcomeOf(MergeStatus status, const std::string& path, const char* action,
                       const files::Status& cause) {
  return MergeOutcome{status, path, action, cause.Cause(), ""};
}

MergeOutcome OutcomeOf(const Failure& failure) {
  return OutcomeOf(StatusOf(failure.step), failure.path, failure.Action(), failure.status);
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

// Writes to the temp (none in a dry run) and, until the head ends, to a
// second file that wants the head.
class HeadTee : public files::File {
 public:
  HeadTee(files::File* out, files::File* head) : out_(out), head_(head) {}

  files::Status Read(char*, size_t, size_t*) override {
    return files::Status::Failed("not readable");
  }
  files::Status Write(const char* data, size_t size) override {
    if (head_ != nullptr) head_->Write(data, size);
    return out_ != nullptr ? out_->Write(data, size) : files::Status();
  }
  files::Status Sync() override { return files::Status(); }
  files::Status Close() override { return files::Status(); }
  // What is written from now on is no longer the head's.
  void EndHead() {
    if (head_ != nullptr) head_->Close();
    head_ = nullptr;
  }

 private:
  files::File* out_;
  files::File* head_;
};

// Runs on one aircraft.cfg take turns: the lock is named after the file that
// will be replaced, so runs through links to one file share it.
MergeOutcome LockAircraft(const ConfigFileSet& files, FileOps& ops, int waitMs,
                          std::unique_ptr<files::FileLock>* lock) {
  std::string target;
  const files::Status resolved = ops.ResolveLinks(files.AircraftCfgPath, &target);
  const std::string lockPath = (resolved.Ok() ? target : files.AircraftCfgPath) + ".lock";
  const files::Status status = files::LockWithin(ops, lockPath, waitMs, lock);
  if (status.Ok()) return MergeOutcome();
  return OutcomeOf(MergeStatus::LockFailed, lockPath, "could not be locked", status);
}

class Merger {
 public:
  Merger(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options)
      : files_(files), ops_(ops), options_(options) {}

  MergeReport Run() {
    try {
      return Steps();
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
    if (!options_.dryRun && !(Lock() && Backup() && CreateTemp())) return report_;
    files::File* temp = temp_ ? &temp_->Out() : nullptr;
    HeadTee tee(temp, options_.headCopy);
    const bool withTee = options_.headCopy != nullptr;
    TextWriter out(withTee ? &tee : temp, options_.blockSize);
    const bool copyFlag = CopyAircraftHead(out);
    if (withTee && out.Flush()) tee.EndHead();
    if (!failed_) CopyCore(out, copyFlag);
    if (!failed_ && !options_.dryRun && !out.Flush()) {
      Fail(MergeStatus::WriteFailed, temp_->TempPath(), "could not be written", out.Error());
    }
    if (!failed_) Finish(copyFlag);
    if (failed_) Abandon();
    return report_;
  }

  bool Lock() {
    report_.outcome = LockAircraft(files_, ops_, options_.lockWaitMs, &lock_);
    return report_.outcome.Rebuilt();
  }

  // Without aircraft.cfg there is nothing to keep; the merge says the rest.
  bool Backup() {
    if (!options_.backup) return true;
    const MergeOutcome saved =
        BackupFile(files_.AircraftCfgPath, files_.AircraftCfgPath + ".bak", ops_);
    if (saved.Rebuilt() || saved.status == MergeStatus::AircraftNotOpened) return true;
    report_.outcome = saved;
    report_.outcome.status = MergeStatus::BackupFailed;
    return false;
  }

  // Step 1. On failure nothing else is opened, changed or removed.
  bool CreateTemp() {
    const Replacement::Plan plan{files_.AircraftCfgPath, files_.TempCfgPath, "",
                                 files::kDefaultMode};
    const Failure failure = Replacement::Begin(ops_, plan, &temp_);
    if (!failure.Ok()) Note(failure);
    return failure.Ok();
  }

  // Step 2: the head of aircraft.cfg. True when aircraft.cfg opened (the copy
  // flag); a failure on the way sets failed_.
  bool CopyAircraftHead(TextWriter& out) {
    std::unique_ptr<files::File> aircraft;
    const files::Status opened = ops_.OpenForReading(files_.AircraftCfgPath, &aircraft);
    if (!opened.Ok()) {
      Note(MergeStatus::AircraftNotOpened, files_.AircraftCfgPath, "could not be opened", opened);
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
    report_.coreBytes = out.BytesWritten() - report_.headBytes;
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
  // A read-only aircraft.cfg is left alone, as a refused copy would leave it.
  void Finish(bool copyFlag) {
    Failure failure;
    if (options_.dryRun) {
      if (copyFlag) failure = files::CheckReplaceable(ops_, files_.AircraftCfgPath, true);
    } else {
      failure = copyFlag ? temp_->Commit(true) : temp_->Keep();
    }
    if (failure.Ok()) return;
    Note(failure);
    failed_ = true;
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
    if (!removed.Ok()) report_.outcome.leftover = temp_->TempPath() + " (" + removed.Cause() + ")";
  }

  const ConfigFileSet& files_;
  FileOps& ops_;
  MergeOptions options_;
  // Declared before the temp, so that the temp goes before the lock does.
  std::unique_ptr<files::FileLock> lock_;
  std::unique_ptr<Replacement> temp_;
  MergeReport report_;
  bool failed_ = false;
};

}  // namespace

std::string MergeOutcome::Describe() const {
  if (Rebuilt()) return "aircraft.cfg rebuilt";
  std::string line = path.empty() ? "aircraft.cfg not rebuilt" : path + ": " + action;
  if (!cause.empty()) line += " (" + cause + ")";
  if (!leftover.empty()) line += "; could not remove " + leftover;
  return line;
}

MergeOutcome CheckPathRoom(const ConfigFileSet& files) {
  const std::string problem = PathRoomProblem(files);
  if (problem.empty()) return MergeOutcome();
  return MergeOutcome{MergeStatus::FolderTooLong, FolderOfSet(files),
                      "is too long a path for the files made in it", problem, ""};
}

// The backup of aircraft.cfg that cfgmerge --backup keeps: an exact copy made
// the same crash-safe way as the merge's own result.
MergeOutcome BackupFile(const std::string& from, const std::string& to, FileOps& ops) {
  std::unique_ptr<files::File> in;
  const files::Status opened = ops.OpenForReading(from, &in);
  if (!opened.Ok()) {
    return OutcomeOf(MergeStatus::AircraftNotOpened, from, "could not be opened", opened);
  }
  std::unique_ptr<files::Replacement> out;
  const files::Replacement::Plan plan{to, to + ".tmp", from, files::kDefaultMode};
  const Failure begun = files::Replacement::Begin(ops, plan, &out);
  if (!begun.Ok()) return OutcomeOf(begun);
  const MergeOutcome copied = CopyBytes(*in, *out, from);
  if (!copied.Rebuilt()) return copied;
  const Failure committed = out->Commit(false);
  return committed.Ok() ? MergeOutcome() : OutcomeOf(committed);
}

// The backup's copy goes in first, crash-safe like any replacement, and the
// backup itself only then, so that a failure at any point loses neither.
MergeOutcome RestoreBackup(const ConfigFileSet& files, FileOps& ops, int lockWaitMs) {
  MergeOutcome outcome = CheckPathRoom(files);
  if (!outcome.Rebuilt()) return outcome;
  std::unique_ptr<files::FileLock> lock;
  outcome = LockAircraft(files, ops, lockWaitMs, &lock);
  if (!outcome.Rebuilt()) return outcome;
  const std::string backup = files.AircraftCfgPath + ".bak";
  outcome = BackupFile(backup, files.AircraftCfgPath, ops);
  if (!outcome.Rebuilt()) return outcome;
  const files::Status removed = ops.Delete(backup);
  if (!removed.Ok()) outcome.leftover = backup + " (" + removed.Cause() + ")";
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
