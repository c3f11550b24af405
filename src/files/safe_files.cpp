#include "files/safe_files.h"

#include <new>
#include <utility>
#include <vector>

#include "files/path.h"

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

// The target a plan replaces, after links when it follows them.
Status TargetOf(FileOps& ops, const Replacement::Plan& plan, std::string* target) {
  *target = plan.target;
  return plan.followLinks ? ops.ResolveLinks(plan.target, target) : Status();
}

// The temp of a plan whose target is `target`: beside the file a link names,
// so that the final rename stays within one file system.
std::string TempOf(const Replacement::Plan& plan, const std::string& target) {
  return target == plan.target ? plan.tempPath : target + ".tmp";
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
  if (!status.Message().empty()) line += " (" + status.Message() + ")";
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
    if (waited >= waitMs) return Status::Busy(status.Message() + "; gave up after " + Wait(waitMs));
    ops.Sleep(kLockPollMs);
  }
}

Replacement::Replacement(FileOps& ops, std::string target, std::string tempPath, bool followLinks)
    : ops_(ops),
      target_(std::move(target)),
      tempPath_(std::move(tempPath)),
      followLinks_(followLinks) {}

Replacement::~Replacement() {
  try {
    Abandon();
  } catch (const std::bad_alloc&) {
    // Only the words for a failure to remove the temp could not be had.
  }
}

Failure Replacement::Begin(FileOps& ops, const Plan& plan, std::unique_ptr<Replacement>* out) {
  std::string target;
  const Status resolved = TargetOf(ops, plan, &target);
  if (!resolved.Ok()) return FailureOf(Failure::Step::kResolve, plan.target, resolved);
  std::string temp = TempOf(plan, target);
  const int mode = ModeFor(ops, plan.modeFrom.empty() ? target : plan.modeFrom, plan.newMode);
  // Made before the temp, which it then owns: running out of memory cannot
  // leave the temp behind.
  std::unique_ptr<Replacement> replacement(
      new Replacement(ops, std::move(target), std::move(temp), plan.followLinks));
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

Failure Replacement::Ready() {
  // Given up by a failed replace or close before: never durable now.
  if (!out_) return FailureOf(Failure::Step::kClose, tempPath_, Status());
  if (ready_) return Failure();
  const Status status = out_->Sync();
  if (!status.Ok()) return FailureOf(Failure::Step::kSync, tempPath_, status);
  ready_ = true;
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

Failure CheckOwnReplaceable(FileOps& ops, const std::string& target) {
  std::string resolved;
  const Status status = ops.ResolveLinks(target, &resolved);
  if (!status.Ok()) return FailureOf(Failure::Step::kResolve, target, status);
  return resolved != target ? Failure() : CheckReplaceable(ops, target, false);
}

namespace {

// A plan's target as Commit() checks it: the file a link names, or the
// program's own file, whose place a link may have taken.
Failure CheckTarget(FileOps& ops, const std::string& target, bool followLinks,
                    bool targetMustExist) {
  return followLinks ? CheckReplaceable(ops, target, targetMustExist)
                     : CheckOwnReplaceable(ops, target);
}

}  // namespace

Failure Replacement::Commit(bool targetMustExist) {
  Failure failure = Ready();
  if (failure.Ok()) failure = CheckTarget(ops_, target_, followLinks_, targetMustExist);
  if (!failure.Ok()) return failure;
  const std::unique_ptr<File> file = std::move(out_);
  const Status replaced = file->Replace(target_);
  // Replaced, or the temp's name taken by another program: either way,
  // what is at that name is not ours to remove.
  pending_ = pending_ && !replaced.Ok() && !replaced.NotFound();
  if (!replaced.Ok()) return FailureOf(Failure::Step::kReplace, target_, replaced);
  return Failure();
}

Failure Replacement::Keep() {
  const Failure failure = Ready();
  if (!failure.Ok()) return failure;
  const std::unique_ptr<File> file = std::move(out_);
  const Status closed = file->Close();
  if (!closed.Ok()) return FailureOf(Failure::Step::kClose, tempPath_, closed);
  pending_ = false;
  return Failure();
}

Status Replacement::Abandon() {
  if (!pending_) return Status();
  out_.reset();  // Windows removes no open file
  pending_ = false;
  const Status status = ops_.Delete(tempPath_);
  return status.NotFound() ? Status() : status;
}

Failure CheckLeftover(FileOps& ops, const std::string& path) {
  FileInfo info;
  std::string resolved;
  Status status = ops.Inspect(path, &info);
  if (status.Ok() && info.kind == FileInfo::Kind::kFolder) {
    status = ops.ResolveLinks(path, &resolved);
  }
  if (!status.Ok()) return FailureOf(Failure::Step::kCreate, path, status);
  const bool folder = info.kind == FileInfo::Kind::kFolder && resolved == path;
  return folder ? FailureOf(Failure::Step::kCreate, path, Status::IOError("is a folder"))
                : Failure();
}

Failure CheckReplacement(FileOps& ops, const Replacement::Plan& plan, bool targetMustExist) {
  std::string target;
  Status status = TargetOf(ops, plan, &target);
  if (!status.Ok()) return FailureOf(Failure::Step::kResolve, plan.target, status);
  const std::string temp = TempOf(plan, target);
  Failure failure = CheckTarget(ops, target, plan.followLinks, targetMustExist);
  if (failure.Ok()) failure = CheckLeftover(ops, temp);
  if (!failure.Ok()) return failure;
  status = ops.CheckWritable(temp);
  if (!status.Ok()) return FailureOf(Failure::Step::kCreate, temp, status);
  status = ops.CheckWritable(target);
  return status.Ok() ? Failure() : FailureOf(Failure::Step::kReplace, target, status);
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

Status MakeDirs(FileOps& ops, const std::string& folder, int mode) {
  FileInfo info;
  Status status = ops.Inspect(folder, &info);
  if (!status.Ok()) return Status::IOError(folder, "could not be looked at", status);
  if (info.kind == FileInfo::Kind::kFolder) return Status();
  if (info.kind != FileInfo::Kind::kMissing) return Status::IOError(folder, "is not a folder");
  const std::string parent = FolderOf(folder);
  if (parent == folder) return Status();  // the root: there, or nothing can be
  status = MakeDirs(ops, parent, mode);
  if (!status.Ok()) return status;
  status = ops.CreateFolder(folder, mode);
  if (status.Ok()) return status;
  // Another program making the same folder at the same time is no failure.
  const bool madeMeanwhile =
      ops.Inspect(folder, &info).Ok() && info.kind == FileInfo::Kind::kFolder;
  return madeMeanwhile ? Status() : Status::IOError(folder, "could not be created", status);
}

}  // namespace files
