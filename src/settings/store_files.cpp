#include "settings/store_files.h"

#include "files/safe_files.h"

namespace settings {
namespace {

// How long a change waits for another program's change to end.
constexpr int kLockWaitMs = 5000;

}  // namespace

StoreFiles::ReadResult SafeStoreFiles::Read(const std::string& path, std::string* text,
                                            FileVersion* version) {
  *version = FileVersion();
  const FileVersion before = Version(path);
  std::unique_ptr<files::File> held;
  const files::Status status = files::ReadWhole(ops_, path, text, &held);
  if (!status.Ok() && !status.NotFound()) return ReadResult::Failed;
  // Asked again with the file held: the same version means nothing changed
  // it between the two looks, so the bytes read are that version's.
  FileVersion after = Version(path);
  if (after.Same(before)) {
    *version = std::move(after);
    version->held = std::move(held);
  }
  return status.Ok() ? ReadResult::Ok : ReadResult::Missing;
}

FileVersion SafeStoreFiles::Version(const std::string& path) {
  files::FileInfo info;
  if (!ops_.Inspect(path, &info).Ok()) return FileVersion();
  if (info.kind == files::FileInfo::Kind::kMissing) return FileVersion{"missing", nullptr};
  return FileVersion{info.version, nullptr};
}

bool SafeStoreFiles::Lock(const std::string& path, int* lock) {
  std::unique_ptr<files::FileLock> held;
  const files::Status status = files::LockWithin(ops_, path, kLockWaitMs, &held);
  // Where the file system cannot lock, the change goes on without the lock:
  // the file is still replaced in one step.
  if (!status.Ok() && !status.Unsupported()) return false;
  *lock = ++lastLock_;
  if (held) locks_[*lock] = std::move(held);
  return true;
}

void SafeStoreFiles::Unlock(int lock) { locks_.erase(lock); }

bool SafeStoreFiles::Replace(const std::string& path, const std::string& text,
                             FileVersion* version) {
  *version = FileVersion();
  const files::Replacement::Plan plan{path, path + ".tmp", "", 0600};
  if (!files::ReplaceWith(ops_, plan, text).Ok()) return false;
  // Under the lock no other change can come between: the file there is the
  // one just written. Held, so that its version stays its own.
  std::unique_ptr<files::File> held;
  if (ops_.OpenForReading(path, &held).Ok()) {
    *version = Version(path);
    version->held = std::move(held);
  }
  return true;
}

}  // namespace settings
