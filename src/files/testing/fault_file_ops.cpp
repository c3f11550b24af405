#include "files/testing/fault_file_ops.h"

#include <utility>

namespace files {

void FaultFileOps::FailAt(int n, bool sticky) {
  failAt_ = n;
  sticky_ = sticky;
  calls_ = 0;
  failed_.clear();
}

void FaultFileOps::AnswerEvery(const std::string& call, Status status) {
  answered_ = call;
  answer_ = std::move(status);
}

Status FaultFileOps::Check(const char* call) {
  ++calls_;
  if (call == answered_) {
    failed_.push_back(call);
    return answer_;
  }
  const bool inject = failAt_ > 0 && (calls_ == failAt_ || (sticky_ && calls_ > failAt_));
  if (!inject) return Status();
  failed_.push_back(call);
  return Status::IOError("injected fault");
}

void ForEachFault(FaultFileOps& ops, const std::function<void()>& reset,
                  const std::function<void(const std::string& fault)>& run) {
  reset();
  ops.FailAt(0, false);
  run("no fault");
  const int calls = ops.Calls();
  for (int n = 1; n <= calls + 1; ++n) {
    for (const bool sticky : {false, true}) {
      reset();
      ops.FailAt(n, sticky);
      run("call " + std::to_string(n) + (sticky ? " and on" : " once"));
    }
  }
}

}  // namespace files
