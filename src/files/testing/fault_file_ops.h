// A FileOps that passes every call through to another and fails the one
// chosen by its number (once, or from then on), as SQLite's I/O-error tests
// do: run once to count the calls, then fail each in turn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/file_ops_filter.h"

namespace files {

class FaultFileOps : public FileOpsFilter {
 public:
  using FileOpsFilter::FileOpsFilter;

  // Fails call number `n` (1-based; 0 fails none), and with `sticky` every
  // later call too. Resets the count and the record of failures.
  void FailAt(int n, bool sticky);
  // Every call named `call` ("TryLock", ...) answers `status` from now on,
  // as a system that always refuses it would (a file system without locks:
  // Unsupported); recorded among the failures.
  void AnswerEvery(const std::string& call, Status status);
  int Calls() const { return calls_; }
  // The names of the calls that were failed, in order ("Write", "Delete", ...).
  const std::vector<std::string>& Failed() const { return failed_; }

  // Counts one call; an injected fault when it is the one to fail.
  Status Check(const char* call) override;

 private:
  std::string answered_;  // the call that AnswerEvery answers, if any
  Status answer_;
  int failAt_ = 0;
  bool sticky_ = false;
  int calls_ = 0;
  std::vector<std::string> failed_;
};

// The fault loop: `run` once without a fault, which counts its calls, then
// again for each call failing, once and from then on, each time after
// `reset`. `run` is told which ("call 3 once", "call 3 and on"; "no fault"
// the first time) and checks what it finds.
void ForEachFault(FaultFileOps& ops, const std::function<void()>& reset,
                  const std::function<void(const std::string& fault)>& run);

}  // namespace files
