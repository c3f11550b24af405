// The store's file operations on POSIX, over the program's crash-safe files:
// the file is read only when it is a regular one, changed under a lock file
// that a stuck holder cannot keep forever, and replaced through a temp that
// is synced and renamed over it (through a link, to the file it names).
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/no_destructor.h"
#include "files/safe_files.h"
#include "settings/store_files.h"

namespace settings {
namespace {

// How long a change waits for another program's change to end.
constexpr int kLockWaitMs = 5000;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class PosixStoreFiles : public StoreFiles {
 public:
  ReadResult Read(const std::string& path, std::string* text) override {
    const files::Status status = files::ReadWhole(ops_, path, text);
    if (status.Ok()) return ReadResult::Ok;
    return status.NotFound() ? ReadResult::Missing : ReadResult::Failed;
  }

  bool MakeDirectories(const std::string& dir) override {
    struct stat info;
    if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (dir.empty() || dir == "/" || dir == ".") return false;
    if (!MakeDirectories(FolderOf(dir))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
  }

  bool Lock(const std::string& path, int* lock) override {
    std::unique_ptr<files::FileLock> held;
    if (!files::LockWithin(ops_, path, kLockWaitMs, &held).Ok()) return false;
    *lock = ++lastLock_;
    locks_[*lock] = std::move(held);
    return true;
  }

  void Unlock(int lock) override { locks_.erase(lock); }

  bool Replace(const std::string& path, const std::string& text) override {
    const files::Replacement::Plan plan{path, path + ".tmp", "", 0600};
    return files::ReplaceWith(ops_, plan, text).Ok();
  }

 private:
  files::FileOps& ops_ = files::RealFileOps();
  std::map<int, std::unique_ptr<files::FileLock>> locks_;
  int lastLock_ = 0;
};

}  // namespace

// Never destroyed, like the registry built on it.
StoreFiles& SystemStoreFiles() {
  static base::NoDestructor<PosixStoreFiles> files;
  return *files;
}

std::string StoreFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if ((home == nullptr || home[0] == '\0') && getpwuid(getuid()) != nullptr)
      home = getpwuid(getuid())->pw_dir;
    if (home == nullptr || home[0] == '\0') return "";
    folder = std::string(home) + "/.config";
  }
  return folder + "/osterlin/user.reg";
}

}  // namespace settings
