#include "files/safe_files.h"

#include <new>
#include <utility>
#include <vector>

namespace files {
namespace {

constexpr int kLockPollMs = 50;
constexpr size_t kReadBlock = 64 * 1024;

// The permission bits a new version gets: those of `from` when it is a
// regular file, else `newMode`.
int ModeFor(FileOps& ops, const std::string& from, int newMode) {
  FileInfo info;
  const Status status = ops.Inspect(from, &info);
  return status.Ok() && info.kind == FileInfo::Kind::kRegular ? info.mode : newMode;
}

// "10 s", or "100 ms" for waits that are no whole seconds.
std::string Wait(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

const char* Failure::Action() const {
  switch (step) {
    case Step::kNone:
      return "is fine";
    case Step::kLock:
      return "could not be locked";
    case Step::kResolve:
      return "is a link that could not be followed";
    case Step::kCreate:
      return "could not be created";
    case Step::kWrite:
      return "could not be written";
    case Step::kSync:
      return "could not be flushed to disk";
    case Step::kClose:
      return "could not be closed";
    case Step::kReadOnly:
      return "is read-only";
    case Step::kGone:
      return "disappeared while it was being rebuilt";
    case Step::kNotRegular:
      return "is not a regular file";
    case Step::kReplace:
      return "could not be replaced";
  }
  return "failed";
}

std::string Failure::Describe() const {
  std::string line = path + ": " + Action();
  if (!status.Cause().empty()) line += " (" + status.Cause() + ")";
  return line;
}

Failure FailureOf(Failure::Step step, const std::string& path, Status status) {
  return Failure{step, path, std::move(status)};
}

Status LockWithin(FileOps& ops, const std::string& path, int waitMs,
                  std::unique_ptr<FileLock>* lock) {
  for (int waited = 0;; waited += kLockPollMs) {
    const Status status = ops.TryLock(path, lock);
    if (!status.Busy()) return status;
    if (waited >= waitMs) return Status::Busy(status.Cause() + "; gave up after " + Wait(waitMs));
    ops.Sleep(kLockPollMs);
  }
}

Replacement::Replacement(FileOps& ops, std::string target, std::string tempPath)
    : ops_(ops), target_(std::move(target)), tempPath_(std::move(tempPath)) {}

Replacement::~Replacement() {
  try {
    Abandon();
  } catch (const std::bad_alloc&) {
    // Only the words for a failure to remove the temp could not be had.
  }
}

Failure Replacement::Begin(FileOps& ops, const Plan& plan, std::unique_ptr<Replacement>* out) {
  std::string target;
  const Status resolved = ops.ResolveLinks(plan.target, &target);
  if (!resolved.Ok()) return FailureOf(Failure::Step::kResolve, plan.target, resolved);
  std::string temp = target == plan.target ? plan.tempPath : target + ".tmp";
  const int mode = ModeFor(ops, plan.modeFrom.empty() ? target : plan.modeFrom, plan.newMode);
  // Made before the temp, which it then owns: running out of memory cannot
  // leave the temp behind.
  std::unique_ptr<Replacement> replacement(
      new Replacement(ops, std::move(target), std::move(temp)));
  // A leftover of any kind goes; what cannot go fails the creation below,
  // for the reason it could not go.
  const Status removed = ops.Delete(replacement->tempPath_);
  const Status created = ops.CreateExclusive(replacement->tempPath_, mode, &replacement->out_);
  if (!created.Ok()) {
    const bool removedOk = removed.Ok() || removed.NotFound();
    return FailureOf(Failure::Step::kCreate, replacement->tempPath_, removedOk ? created : removed);
  }
  replacement->pending_ = true;
  *out = std::move(replacement);
  return Failure();
}

// Everything written out, flushed to the disk, closed.
Failure Replacement::Finish() {
  Status status = out_->Sync();
  if (!status.Ok()) return FailureOf(Failure::Step::kSync, tempPath_, status);
  const std::unique_ptr<File> file = std::move(out_);
  status = file->Close();
  if (!status.Ok()) return FailureOf(Failure::Step::kClose, tempPath_, status);
  return Failure();
}

Failure CheckReplaceable(FileOps& ops, const std::string& target, bool mustExist) {
  FileInfo info;
  const Status status = ops.Inspect(target, &info);
  if (!status.Ok()) return FailureOf(Failure::Step::kReplace, target, status);
  switch (info.kind) {
    case FileInfo::Kind::kMissing:
      return mustExist ? FailureOf(Failure::Step::kGone, target, Status()) : Failure();
    case FileInfo::Kind::kRegular:
      return info.readOnly ? FailureOf(Failure::Step::kReadOnly, target, Status()) : Failure();
    default:
      return FailureOf(Failure::Step::kNotRegular, target, Status());
  }
}

Failure Replacement::Commit(bool targetMustExist) {
  Failure failure = Finish();
  if (failure.Ok()) failure = CheckReplaceable(ops_, target_, targetMustExist);
  if (!failure.Ok()) return failure;
  const Status replaced = ops_.Replace(tempPath_, target_);
  if (!replaced.Ok()) return FailureOf(Failure::Step::kReplace, target_, replaced);
  pending_ = false;
  return Failure();
}

Failure Replacement::Keep() {
  const Failure failure = Finish();
  if (failure.Ok()) pending_ = false;
  return failure;
}

Status Replacement::Abandon() {
  if (!pending_) return Status();
  out_.reset();  // Windows removes no open file
  pending_ = false;
  const Status status = ops_.Delete(tempPath_);
  return status.NotFound() ? Status() : status;
}

Failure ReplaceWith(FileOps& ops, const Replacement::Plan& plan, const std::string& text) {
  std::unique_ptr<Replacement> replacement;
  Failure failure = Replacement::Begin(ops, plan, &replacement);
  if (!failure.Ok()) return failure;
  const Status written = replacement->Out().Write(text.data(), text.size());
  if (!written.Ok()) return FailureOf(Failure::Step::kWrite, replacement->TempPath(), written);
  return replacement->Commit(false);
}

Status ReadWhole(FileOps& ops, const std::string& path, std::string* text,
                 std::unique_ptr<File>* keepOpen) {
  text->clear();
  std::unique_ptr<File> file;
  Status status = ops.OpenForReading(path, &file);
  std::vector<char> block(kReadBlock);
  for (size_t count = 1; status.Ok() && count > 0;) {
    status = file->Read(block.data(), block.size(), &count);
    if (status.Ok()) text->append(block.data(), count);
  }
  if (!status.Ok()) return status;
  if (keepOpen == nullptr) return file->Close();
  *keepOpen = std::move(file);
  return status;
}

}  // namespace files
