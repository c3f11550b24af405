// A FileOps that passes every call through to another and fails the one
// chosen by its number (once, or from then on), as SQLite's I/O-error tests
// do: run once to count the calls, then fail each in turn.
#pragma once

#include <string>
#include <vector>

#include "merge/file_ops.h"

namespace merge {

class FaultFileOps : public FileOps {
 public:
  explicit FaultFileOps(FileOps& inner) : inner_(inner) {}

  // Fails call number `n` (1-based; 0 fails none), and with `sticky` every
  // later call too. Resets the count and the record of failures.
  void FailAt(int n, bool sticky);
  int Calls() const { return calls_; }
  // The names of the calls that were failed, in order ("Write", "Delete", ...).
  const std::vector<std::string>& Failed() const { return failed_; }

  // Counts one call and says whether it is to fail.
  bool Inject(const char* name);

  std::unique_ptr<File> CreateForWriting(const std::string& path) override;
  std::unique_ptr<File> OpenForReading(const std::string& path) override;
  bool IsWritable(const std::string& path) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;
  std::string LastErrorText() override;

 private:
  FileOps& inner_;
  int failAt_ = 0;
  bool sticky_ = false;
  int calls_ = 0;
  bool lastInjected_ = false;
  std::vector<std::string> failed_;
};

}  // namespace merge
