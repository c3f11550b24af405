// File operations on files held in memory, for tests and the fuzz target:
// fast, free of the disk, and able to hand out reads in small, uneven bits.
// Folders are not kept of their own: a folder is there while a file is in
// it ("a/texture.x/texture.cfg" makes the folders "a" and "a/texture.x").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "files/file_ops.h"

namespace files {

class MemoryFileOps : public FileOps {
 public:
  struct Entry {
    std::string bytes;
    bool readOnly = false;
    // Its version (FileInfo::version): a number no other file gets, and how
    // often it was written to.
    uint64_t serial = 0;
    uint64_t writes = 0;
    // Its last write (FileInfo::writeTime): each new file, and each write,
    // one second after the one before, from a fixed start.
    uint64_t writeTime = 0;
  };

  // The write time every new file starts from: 2024-01-01 00:00 UTC.
  static constexpr uint64_t kFirstWriteTime = 133485408000000000;
  static constexpr uint64_t kSecond = 10000000;

  // Each read hands out at most this many bytes (0: no limit).
  void SetReadLimit(size_t limit) { readLimit_ = limit; }

  void Put(const std::string& path, std::string bytes, bool readOnly = false);
  void SetWriteTime(const std::string& path, uint64_t writeTime);
  bool Exists(const std::string& path) const { return files_.count(path) != 0; }
  // The bytes of `path`; empty when it does not exist.
  std::string Get(const std::string& path) const;
  bool Locked(const std::string& path) const { return locks_.count(path) != 0; }

  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override;
  // Memory holds no links: the same as OpenForReading.
  Status OpenOwnForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return OpenForReading(path, file);
  }
  Status CreateExclusive(const std::string& path, int mode, std::unique_ptr<File>* file) override;
  Status Inspect(const std::string& path, FileInfo* info) override;
  Status ResolveLinks(const std::string& path, std::string* resolved) override;
  // Every file may be written, and every folder.
  Status CheckWritable(const std::string& /*path*/) override { return Status(); }
  Status Rename(const std::string& from, const std::string& to) override;
  Status Delete(const std::string& path) override;
  // Folders are not kept (a file may be made anywhere): making one changes
  // nothing, and fails only where a file or a folder is already.
  Status CreateFolder(const std::string& path, int mode) override;
  Status ListFolder(const std::string& folder,
                    const std::function<void(const std::string& name)>& visit) override;
  Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override;
  void Sleep(int /*milliseconds*/) override {}
  // Every path is taken as one from the root: "a/b" is "/a/b".
  Status FullPath(const std::string& path, std::string* full) override;

 private:
  bool IsFolder(const std::string& path) const;

  std::map<std::string, std::shared_ptr<Entry>> files_;
  std::set<std::string> locks_;
  size_t readLimit_ = 0;
  uint64_t lastSerial_ = 0;
  uint64_t clock_ = kFirstWriteTime;
};

}  // namespace files
