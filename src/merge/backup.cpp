// The backup of aircraft.cfg that cfgmerge --backup keeps: an exact copy made
// the same safe way as the merge's own result.
#include <vector>

#include "merge/merge.h"

namespace merge {
namespace {

MergeOutcome Failure(MergeStatus status, const std::string& path, const char* action,
                     FileOps& ops) {
  return MergeOutcome{status, path, action, ops.LastErrorText()};
}

// Copies all bytes of `in` to `out`; the failed outcome, or Rebuilt when all went well.
MergeOutcome CopyBytes(File& in, File& out, const std::string& from, const std::string& to,
                       FileOps& ops) {
  std::vector<char> block(kDefaultBlockSize);
  for (;;) {
    const long count = in.Read(block.data(), block.size());
    if (count < 0) return Failure(MergeStatus::ReadFailed, from, "could not be read", ops);
    if (count == 0) break;
    if (!out.Write(block.data(), static_cast<size_t>(count))) {
      return Failure(MergeStatus::WriteFailed, to, "could not be written", ops);
    }
  }
  if (!in.Close()) return Failure(MergeStatus::ReadFailed, from, "could not be closed", ops);
  if (!out.Sync())
    return Failure(MergeStatus::WriteFailed, to, "could not be flushed to disk", ops);
  if (!out.Close()) return Failure(MergeStatus::WriteFailed, to, "could not be closed", ops);
  return MergeOutcome();
}

}  // namespace

MergeOutcome BackupFile(const std::string& from, const std::string& to, FileOps& ops) {
  auto in = ops.OpenForReading(from);
  if (!in) return Failure(MergeStatus::AircraftNotOpened, from, "could not be opened", ops);
  const std::string temp = to + ".tmp";
  auto out = ops.CreateForWriting(temp);
  if (!out) return Failure(MergeStatus::TempNotCreated, temp, "could not be created", ops);
  MergeOutcome outcome = CopyBytes(*in, *out, from, temp, ops);
  if (outcome.Rebuilt() && !ops.Replace(temp, to)) {
    outcome = Failure(MergeStatus::ReplaceFailed, to, "could not be replaced", ops);
  }
  if (!outcome.Rebuilt()) {
    out.reset();
    ops.Delete(temp);
  }
  return outcome;
}

}  // namespace merge
