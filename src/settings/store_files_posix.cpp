// The store's files on POSIX: the real files, and folders made private.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/no_destructor.h"
#include "files/path.h"
#include "settings/store_files.h"

namespace settings {
namespace {

// Folders are made here, with mode 0700; the files are the real ones.
class PosixStoreFiles : public SafeStoreFiles {
 public:
  PosixStoreFiles() : SafeStoreFiles(files::RealFileOps()) {}

  bool MakeDirectories(const std::string& dir) override {
    struct stat info;
    if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (dir.empty() || dir == "/" || dir == ".") return false;
    if (!MakeDirectories(files::FolderOf(dir))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
  }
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
