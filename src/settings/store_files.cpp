#include "settings/store_files.h"

#include "files/safe_files.h"

namespace settings {
namespace {

// How long a change waits for another program's change to end.
constexpr int kLockWaitMs = 5000;

}  // namespace

StoreFiles::ReadResult SafeStoreFiles::Read(const std::string& path, std::string* text) {
  const files::Status status = files::ReadWhole(ops_, path, text);
  if (status.Ok()) return ReadResult::Ok;
  return status.NotFound() ? ReadResult::Missing : ReadResult::Failed;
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

bool SafeStoreFiles::Replace(const std::string& path, const std::string& text) {
  const files::Replacement::Plan plan{path, path + ".tmp", "", 0600};
  return files::ReplaceWith(ops_, plan, text).Ok();
}

}  // namespace settings
