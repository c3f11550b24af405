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

// The failed steps that more than one call can meet.
Status NotFollowed(const std::string& path, const Status& cause) {
  return Status::IOError(path, "is a link that could not be followed", cause);
}
Status NotCreated(const std::string& path, const Status& cause) {
  return Status::IOError(path, "could not be created", cause);
}
Status NotReplaced(const std::string& path, const Status& cause) {
  return Status::IOError(path, "could not be replaced", cause);
}

}  // namespace

std::string WaitText(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

Status LockWithin(FileOps& ops, const std::string& path, int waitMs,
                  std::unique_ptr<FileLock>* lock) {
  for (int waited = 0;; waited += kLockPollMs) {
    const Status status = ops.TryLock(path, lock);
    if (!status.Busy()) return status;
    if (waited >= waitMs)
      return Status::Busy(status.Message() + "; gave up after " + WaitText(waitMs));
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

Status Replacement::Begin(FileOps& ops, const Plan& plan, std::unique_ptr<Replacement>* out) {
  std::string target;
  const Status resolved = TargetOf(ops, plan, &target);
  if (!resolved.Ok()) return NotFollowed(plan.target, resolved);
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
    return NotCreated(replacement->tempPath_, removedOk ? created : removed);
  }
  replacement->pending_ = true;
  *out = std::move(replacement);
  return Status();
}

Status Replacement::Ready() {
  // Given up by a failed replace or close before: never durable now.
  if (!out_) return Status::IOError(tempPath_, "could not be closed");
  if (ready_) return Status();
  const Status status = out_->Sync();
  if (!status.Ok()) return Status::IOError(tempPath_, "could not be flushed to disk", status);
  ready_ = true;
  return Status();
}

Status CheckReplaceable(FileOps& ops, const std::string& target, bool mustExist) {
  FileInfo info;
  const Status status = ops.Inspect(target, &info);
  if (!status.Ok()) return NotReplaced(target, status);
  switch (info.kind) {
    case FileInfo::Kind::kMissing:
      return mustExist ? Status::NotFound(target, "disappeared while it was being rebuilt")
                       : Status();
    case FileInfo::Kind::kRegular:
      return info.readOnly ? Status::IOError(target, "is read-only") : Status();
    default:
      return Status::IOError(target, "is not a regular file");
  }
}

Status CheckOwnReplaceable(FileOps& ops, const std::string& target) {
  std::string resolved;
  const Status status = ops.ResolveLinks(target, &resolved);
  if (!status.Ok()) return NotFollowed(target, status);
  return resolved != target ? Status() : CheckReplaceable(ops, target, false);
}

namespace {

// A plan's target as Commit() checks it: the file a link names, or the
// program's own file, whose place a link may have taken.
Status CheckTarget(FileOps& ops, const std::string& target, bool followLinks,
                   bool targetMustExist) {
  return followLinks ? CheckReplaceable(ops, target, targetMustExist)
                     : CheckOwnReplaceable(ops, target);
}

}  // namespace

Status Replacement::Commit(bool targetMustExist) {
  Status status = Ready();
  if (status.Ok()) status = CheckTarget(ops_, target_, followLinks_, targetMustExist);
  if (!status.Ok()) return status;
  const std::unique_ptr<File> file = std::move(out_);
  const Status replaced = file->Replace(target_);
  // Replaced, or the temp's name taken by another program: either way,
  // what is at that name is not ours to remove.
  pending_ = pending_ && !replaced.Ok() && !replaced.NotFound();
  return replaced.Ok() ? Status() : NotReplaced(target_, replaced);
}

Status Replacement::Keep() {
  const Status ready = Ready();
  if (!ready.Ok()) return ready;
  const std::unique_ptr<File> file = std::move(out_);
  const Status closed = file->Close();
  if (!closed.Ok()) return Status::IOError(tempPath_, "could not be closed", closed);
  pending_ = false;
  return Status();
}

Status Replacement::Abandon() {
  if (!pending_) return Status();
  out_.reset();  // Windows removes no open file
  pending_ = false;
  const Status status = ops_.Delete(tempPath_);
  return status.NotFound() ? Status() : status;
}

Status CheckLeftover(FileOps& ops, const std::string& path) {
  FileInfo info;
  std::string resolved;
  Status status = ops.Inspect(path, &info);
  if (status.Ok() && info.kind == FileInfo::Kind::kFolder) {
    status = ops.ResolveLinks(path, &resolved);
  }
  if (!status.Ok()) return status;
  const bool folder = info.kind == FileInfo::Kind::kFolder && resolved == path;
  return folder ? Status::IOError("is a folder") : Status();
}

Status CheckReplacement(FileOps& ops, const Replacement::Plan& plan, bool targetMustExist) {
  std::string target;
  Status status = TargetOf(ops, plan, &target);
  if (!status.Ok()) return NotFollowed(plan.target, status);
  const std::string temp = TempOf(plan, target);
  status = CheckTarget(ops, target, plan.followLinks, targetMustExist);
  if (!status.Ok()) return status;
  status = CheckLeftover(ops, temp);
  if (status.Ok()) status = ops.CheckWritable(temp);
  if (!status.Ok()) return NotCreated(temp, status);
  status = ops.CheckWritable(target);
  return status.Ok() ? Status() : NotReplaced(target, status);
}

Status ReplaceWith(FileOps& ops, const Replacement::Plan& plan, const std::string& text) {
  std::unique_ptr<Replacement> replacement;
  const Status begun = Replacement::Begin(ops, plan, &replacement);
  if (!begun.Ok()) return begun;
  const Status written = replacement->Out().Write(text.data(), text.size());
  if (!written.Ok()) {
    return Status::IOError(replacement->TempPath(), "could not be written", written);
  }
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
