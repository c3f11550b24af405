// File operations on files held in memory, for tests and the fuzz target:
// fast, free of the disk, and able to hand out reads in small, uneven bits.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "merge/file_ops.h"

namespace merge {

class MemoryFileOps : public FileOps {
 public:
  struct Entry {
    std::string bytes;
    bool readOnly = false;
  };

  // Each read hands out at most this many bytes (0: no limit).
  void SetReadLimit(size_t limit) { readLimit_ = limit; }

  void Put(const std::string& path, std::string bytes, bool readOnly = false);
  bool Exists(const std::string& path) const { return files_.count(path) != 0; }
  // The bytes of `path`; empty when it does not exist.
  std::string Get(const std::string& path) const;

  std::unique_ptr<File> CreateForWriting(const std::string& path) override;
  std::unique_ptr<File> OpenForReading(const std::string& path) override;
  bool IsWritable(const std::string& path) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;
  std::string LastErrorText() override { return "not found or read-only"; }

 private:
  std::map<std::string, std::shared_ptr<Entry>> files_;
  size_t readLimit_ = 0;
};

}  // namespace merge
