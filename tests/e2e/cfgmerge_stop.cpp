// cfgmerge over file operations that stop it at a chosen moment, for the
// end-to-end tests of interruptions and crashes. With CFGMERGE_STOP set to
// "SIGNAL N" it raises signal number SIGNAL once its Nth file operation has
// returned, before any other is made; with "SIGNAL N Replace", once its Nth
// replace (a new version put in a file's place) has. Without it, it is
// cfgmerge itself.
#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "files/file_ops_filter.h"
#include "tools/cfgmerge.h"

namespace {

class StopAfter : public files::FileOpsFilter {
 public:
  StopAfter(files::FileOps& inner, const char* plan) : FileOpsFilter(inner) {
    if (plan != nullptr) std::istringstream(plan) >> signal_ >> count_ >> call_;
  }

  // Asked before each operation, so the signal comes once the chosen one
  // has returned, at the start of the next.
  Status Check(const char* call) override {
    if (due_) {
      due_ = false;
      raise(signal_);
    }
    if (call_.empty() || call_ == call) CountOne();
    return Status();
  }

 private:
  void CountOne() {
    if (count_ > 0 && --count_ == 0) due_ = true;
  }

  int signal_ = 0;
  int count_ = 0;
  std::string call_;
  bool due_ = false;  // the chosen operation is under way: stop before the next
};

}  // namespace

int main(int argc, char** argv) {
  StopAfter ops(files::RealFileOps(), std::getenv("CFGMERGE_STOP"));
  return cfgmerge::Main(argc, argv, ops);
}
