// The file operations under the program's own store, as one small interface
// so that every failure of theirs can be injected in tests.
#pragma once

#include <string>

namespace settings {

class StoreFiles {
 public:
  enum class ReadResult { Ok, Missing, Failed };

  virtual ~StoreFiles() = default;
  // The whole file; Missing when there is none. Anything but a regular file
  // fails at once, as a damaged file does.
  virtual ReadResult Read(const std::string& path, std::string* text) = 0;
  // Creates the folder and any missing parents with mode 0700.
  virtual bool MakeDirectories(const std::string& dir) = 0;
  // Takes the store's lock, waiting a few seconds at most for another holder
  // (a stuck one must not stall every later start); `Unlock` releases it.
  virtual bool Lock(const std::string& path, int* lock) = 0;
  virtual void Unlock(int lock) = 0;
  // Replaces the file with `text` so that a reader sees the old text or the
  // new one, never a mix, and the new text is on disk when this returns. A
  // link stays a link: the file it names is replaced.
  virtual bool Replace(const std::string& path, const std::string& text) = 0;
};

// The real ones of this platform.
StoreFiles& SystemStoreFiles();

// Where the current user's store lives: ${XDG_CONFIG_HOME:-$HOME/.config}/
// osterlin/user.reg, from the environment as it is now (a relative
// XDG_CONFIG_HOME is ignored); "" when no folder can be found.
std::string StoreFilePath();

}  // namespace settings
