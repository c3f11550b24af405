// One change of aircraft.cfg's own bytes, as --add and --remove make it,
// apart from what the change is: under the merge's lock (none in a dry
// run), a first read plans the change as a few splices; a second copies the
// file through them into the temp that replaces it, and must find the bytes
// the first one did. Only the splices are held, so a file of any size costs
// little memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "files/safe_files.h"
#include "files/splice.h"
#include "merge/config_files.h"
#include "merge/merge.h"

namespace merge {

class EditTransaction {
 public:
  EditTransaction(const ConfigFileSet& files, files::FileOps& ops, bool dryRun, int lockWaitMs)
      : files_(files), ops_(ops), dryRun_(dryRun), lockWaitMs_(lockWaitMs) {}

  // Takes the lock and reads aircraft.cfg, through `read`; read again, it
  // must find the same bytes.
  Status Read(const files::ReadFile& read);
  // Makes the change, or with a dry run finds what it would meet. Each
  // splice's `line` and `same` are found on the way (the splices may come
  // in any order). A change that turns out to be none is not written, and
  // `*written` says whether aircraft.cfg was (would be).
  MergeOutcome Finish(std::vector<files::Splice>& splices, bool* written);
  // Why the lock could not be had where the file system cannot lock.
  const std::string& LockWarning() const { return lockWarning_; }

 private:
  MergeOutcome Write(std::vector<files::Splice>& splices, bool* written);

  const ConfigFileSet& files_;
  files::FileOps& ops_;
  bool dryRun_;
  int lockWaitMs_;
  bool started_ = false;
  uint64_t fingerprint_ = 0;
  // Declared before the temp, so that the temp goes before the lock does.
  std::unique_ptr<files::FileLock> lock_;
  std::unique_ptr<files::Replacement> temp_;
  std::string lockWarning_;
};

}  // namespace merge
