// The merge's steps and every failure path. The new text is made complete and
// durable in core_tmp.cfg before it replaces aircraft.cfg in one rename, so
// aircraft.cfg only ever holds its old bytes or the new ones.
#include "merge/merge.h"

#include <utility>

#include "merge/merge_engine.h"

namespace merge {
namespace {

class Merger {
 public:
  Merger(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options)
      : files_(files), ops_(ops), options_(options) {}

  MergeReport Run() {
    if (!options_.dryRun) {
      temp_ = ops_.CreateForWriting(files_.TempCfgPath);
      if (!temp_) {  // nothing else is opened, changed or removed
        Note(MergeStatus::TempNotCreated, files_.TempCfgPath, "could not be created");
        return report_;
      }
    }
    TextWriter out(temp_.get(), options_.blockSize);
    const bool copyFlag = CopyAircraftHead(out);
    if (!failed_) CopyCore(out, copyFlag);
    if (!failed_ && !options_.dryRun) CloseTemp(out);
    if (failed_) return Abandon();
    // Without aircraft.cfg nothing is replaced: core_tmp.cfg stays with the core text.
    if (copyFlag) ReplaceAircraft();
    return failed_ ? Abandon() : report_;
  }

 private:
  // Step 2: the head of aircraft.cfg. True when aircraft.cfg opened (the copy
  // flag); a failure on the way sets failed_.
  bool CopyAircraftHead(TextWriter& out) {
    auto aircraft = ops_.OpenForReading(files_.AircraftCfgPath);
    if (!aircraft) {
      Note(MergeStatus::AircraftNotOpened, files_.AircraftCfgPath, "could not be opened");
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
    auto core = ops_.OpenForReading(files_.CoreCfgPath);
    if (!core) {
      if (copyFlag) Fail(MergeStatus::CoreNotOpened, files_.CoreCfgPath, "could not be opened");
      return;
    }
    TextReader in(*core, options_.blockSize);
    CopyAll(in, out);
    report_.coreBytes = out.BytesWritten() - report_.headBytes;
    CheckStreams(in, out, *core, files_.CoreCfgPath);
  }

  void CheckStreams(const TextReader& in, const TextWriter& out, File& input,
                    const std::string& inputPath) {
    if (in.Failed()) {
      Fail(MergeStatus::ReadFailed, inputPath, "could not be read");
    } else if (out.Failed()) {
      Fail(MergeStatus::WriteFailed, files_.TempCfgPath, "could not be written");
    } else if (!input.Close()) {
      Fail(MergeStatus::ReadFailed, inputPath, "could not be closed");
    }
  }

  // Step 4, made durable: everything written out, flushed to the disk, closed.
  void CloseTemp(TextWriter& out) {
    const std::string& path = files_.TempCfgPath;
    if (!out.Flush()) return Fail(MergeStatus::WriteFailed, path, "could not be written");
    if (!temp_->Sync()) return Fail(MergeStatus::WriteFailed, path, "could not be flushed to disk");
    const std::unique_ptr<File> temp = std::move(temp_);
    if (!temp->Close()) return Fail(MergeStatus::WriteFailed, path, "could not be closed");
  }

  // Step 5: the new text takes the place of aircraft.cfg in one step. A
  // read-only aircraft.cfg is left alone, as a refused copy would leave it.
  void ReplaceAircraft() {
    const std::string& path = files_.AircraftCfgPath;
    if (!ops_.IsWritable(path)) return Fail(MergeStatus::AircraftReadOnly, path, "is read-only");
    if (!options_.dryRun && !ops_.Replace(files_.TempCfgPath, path)) {
      return Fail(MergeStatus::ReplaceFailed, path, "could not be replaced");
    }
  }

  // Records why the merge will not rebuild, with the system's words for it
  // (asked at once, before another call can change them).
  void Note(MergeStatus status, const std::string& path, const char* action) {
    report_.outcome = MergeOutcome{status, path, action, ops_.LastErrorText()};
  }

  void Fail(MergeStatus status, const std::string& path, const char* action) {
    Note(status, path, action);
    failed_ = true;
  }

  // After a failure: aircraft.cfg stays as it is and core_tmp.cfg goes.
  MergeReport Abandon() {
    temp_.reset();
    if (!options_.dryRun) ops_.Delete(files_.TempCfgPath);
    return report_;
  }

  const ConfigFileSet& files_;
  FileOps& ops_;
  MergeOptions options_;
  std::unique_ptr<File> temp_;
  MergeReport report_;
  bool failed_ = false;
};

}  // namespace

std::string MergeOutcome::Describe() const {
  if (Rebuilt()) return "aircraft.cfg rebuilt";
  std::string line = path + ": " + action;
  if (!cause.empty()) line += " (" + cause + ")";
  return line;
}

MergeReport RunMerge(const ConfigFileSet& files, FileOps& ops, const MergeOptions& options) {
  return Merger(files, ops, options).Run();
}

MergeOutcome MergeConfiguration(const ConfigFileSet& files, FileOps& ops) {
  return RunMerge(files, ops, MergeOptions()).outcome;
}

MergeOutcome MergeConfiguration(const ConfigFileSet& files) {
  return MergeConfiguration(files, RealFileOps());
}

}  // namespace merge
