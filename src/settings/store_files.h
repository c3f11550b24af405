// The file operations under the program's own store, as one small interface
// so that every failure of theirs can be injected in tests.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "files/file_ops.h"

namespace settings {

// One version of the store's file: what tells its content apart (another id
// once the file is replaced or written; "" where the system cannot tell,
// which matches no version, not even itself) and, for a version read or
// written here, the file held open: while it is held, no other file can be
// given its identity (the system gives an inode number out again only once
// its file is gone), so an equal id means the same content.
struct FileVersion {
  std::string id;
  std::shared_ptr<files::File> held;

  bool Same(const FileVersion& other) const { return !id.empty() && id == other.id; }
};

class StoreFiles {
 public:
  enum class ReadResult { Ok, Missing, Failed };

  virtual ~StoreFiles() = default;
  // The whole file and the version read; Missing when there is none.
  // Anything but a regular file fails at once, as a damaged file does. A file
  // changed while it was read gets a version that matches none.
  virtual ReadResult Read(const std::string& path, std::string* text, FileVersion* version) = 0;
  // The version of the file at `path` now (a missing file has one too),
  // without reading it.
  virtual FileVersion Version(const std::string& path) = 0;
  // Creates the folder and any missing parents with mode 0700.
  virtual bool MakeDirectories(const std::string& dir) = 0;
  // Takes the store's lock, waiting a few seconds at most for another holder
  // (a stuck one must not stall every later start); `Unlock` releases it.
  // Where the file system cannot lock at all, this succeeds without a lock.
  virtual bool Lock(const std::string& path, int* lock) = 0;
  virtual void Unlock(int lock) = 0;
  // Replaces the file with `text` so that a reader sees the old text or the
  // new one, never a mix, and the new text is on disk when this returns. A
  // link stays a link: the file it names is replaced. Called under the lock;
  // `version` receives the new file's.
  virtual bool Replace(const std::string& path, const std::string& text, FileVersion* version) = 0;
};

// The store's file operations over the program's crash-safe files, on any
// FileOps: the file is read only when it is a regular one, changed under a
// lock file that a stuck holder cannot keep forever, and replaced through a
// temp that is synced and renamed over it (through a link, to the file it
// names). Folders are the platform's: `MakeDirectories` is left to it.
class SafeStoreFiles : public StoreFiles {
 public:
  explicit SafeStoreFiles(files::FileOps& ops) : ops_(ops) {}

  ReadResult Read(const std::string& path, std::string* text, FileVersion* version) override;
  FileVersion Version(const std::string& path) override;
  bool Lock(const std::string& path, int* lock) override;
  void Unlock(int lock) override;
  bool Replace(const std::string& path, const std::string& text, FileVersion* version) override;

 private:
  files::FileOps& ops_;
  std::map<int, std::unique_ptr<files::FileLock>> locks_;
  int lastLock_ = 0;
};

// The real ones of this platform.
StoreFiles& SystemStoreFiles();

// Where the current user's store lives: ${XDG_CONFIG_HOME:-$HOME/.config}/
// osterlin/user.reg, from the environment as it is now (a relative
// XDG_CONFIG_HOME is ignored); "" when no folder can be found.
std::string StoreFilePath();

}  // namespace settings
