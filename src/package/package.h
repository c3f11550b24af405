// Packages of the newer simulator: a folder with manifest.json and
// layout.json, whose layout.json lists every file the simulator is to load.
// Every write of this program inside one refreshes both in the same run:
// layout.json from one walk of the package, manifest.json's
// total_package_size from the sizes. Both are replaced through the
// crash-safe files, under the package's own lock (layout.json.lock), so that
// a failure leaves both as they were.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "files/file_ops.h"
#include "files/safe_files.h"
#include "package/layout.h"

namespace package {

// The full path of the nearest folder at or above `folder` that holds a
// manifest.json and, with `withLayout`, a layout.json too; empty when none
// does.
Status FindPackage(files::FileOps& ops, const std::string& folder, bool withLayout,
                   std::string* root);

// The path of `name` in the folder `folder`.
std::string PathIn(files::FileOps& ops, const std::string& folder, const std::string& name);

// What a write checks before it changes anything, so that a refresh that
// would fail stops the run while aircraft.cfg is as it was: that the
// package's manifest.json can be read as JSON, and that layout.json (and
// manifest.json, when it has a total to keep) could be replaced. Only
// another program taking hold of one of them in the meantime can still fail
// the refresh.
Status CheckRefreshable(files::FileOps& ops, const std::string& root);

struct RefreshOptions {
  // Find what would change and whether the files could be replaced, but
  // change nothing (and take no lock).
  bool dryRun = false;
  // Also say what changes (with dryRun it is said anyway).
  bool listChanges = false;
  int lockWaitMs = files::kLockWaitMs;
  // With dryRun: the files (full paths) that the run would write, which
  // the layout would then list anew.
  std::vector<std::string> rewritten;
};

struct RefreshReport {
  // Success, or why the package was not refreshed, naming the file; both
  // files are then as they were, but where it says that manifest.json's
  // earlier text could not be put back, and where (as it says too) a temp
  // could not be removed.
  Status status;
  std::string layoutPath;
  std::string manifestPath;
  // What layout.json gains, loses or changes (with dryRun: would), with
  // listChanges or dryRun.
  std::vector<LayoutChange> changes;
  bool layoutWritten = false;    // (would be) replaced
  bool manifestWritten = false;  // (would be) replaced
  bool hasTotal = false;         // manifest.json has total_package_size
  uint64_t total = 0;            // its value now (with dryRun: would be)
  // After a success, a temp that could not be removed, and why; empty when
  // none.
  std::string leftover;
  // As MergeOutcome::lockWarning, for the package's lock.
  std::string lockWarning;
};

// Makes the layout.json of the package at `root` (a full path) list its
// files and sets manifest.json's total_package_size to match; a file that
// would not change is not written.
RefreshReport RefreshPackage(files::FileOps& ops, const std::string& root,
                             const RefreshOptions& options);

// What is wrong with the package's layout.json, one message each, naming it:
// files it does not list, files it lists that are missing, sizes that
// differ; a layout.json that is not JSON or has no "content" list. A date
// that differs is no fault. The status is a failure to look at all.
Status CheckPackage(files::FileOps& ops, const std::string& root,
                    std::vector<std::string>* findings);

}  // namespace package
