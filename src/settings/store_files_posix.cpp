// The store's file operations on POSIX: flock for the lock, a temporary file
// in the same folder renamed over the old one for the replace, with fsync on
// the file and its folder so that the new text survives a crash.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "settings/store_files.h"

namespace settings {
namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncFolder(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The new text in a temporary file beside `path`, complete and on disk, with
// the old file's permission bits (0600 for a new one).
bool WriteTemporary(const std::string& path, const std::string& text, std::string* temporary) {
  std::vector<char> name(path.begin(), path.end());
  const std::string suffix = ".XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  *temporary = name.data();
  struct stat old;
  mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  return ok;
}

class PosixStoreFiles : public StoreFiles {
 public:
  ReadResult Read(const std::string& path, std::string* text) override {
    text->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return n == 0 ? ReadResult::Ok : ReadResult::Failed;
  }

  bool MakeDirectories(const std::string& dir) override {
    struct stat info;
    if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (dir.empty() || dir == "/" || dir == ".") return false;
    if (!MakeDirectories(FolderOf(dir))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
  }

  bool Lock(const std::string& path, int* lock) override {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    int status;
    while ((status = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (status != 0) {
      close(fd);
      return false;
    }
    *lock = fd;
    return true;
  }

  void Unlock(int lock) override {
    flock(lock, LOCK_UN);
    close(lock);
  }

  bool Replace(const std::string& path, const std::string& text) override {
    std::string temporary;
    bool ok =
        WriteTemporary(path, text, &temporary) && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
      if (!temporary.empty()) unlink(temporary.c_str());
      return false;
    }
    // The file is replaced: a folder that will not sync (some network and
    // FUSE mounts refuse it) must not turn a done write into a reported one.
    SyncFolder(FolderOf(path));
    return true;
  }
};

}  // namespace

// Never destroyed, like the registry built on it.
StoreFiles& SystemStoreFiles() {
  static PosixStoreFiles* files = new PosixStoreFiles;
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
