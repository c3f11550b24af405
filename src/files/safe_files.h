// Crash-safe files, the one way the program changes a file: the new bytes go
// to a temp created afresh beside the file, are made durable, and then take
// the file's place in one atomic step. A reader, a crash or a second run sees
// the old bytes or the new ones, never a mix. Used by the merge, the backup
// and the settings store alike; written once over FileOps, so that every
// failure of every step can be injected in tests. A failed step's status
// names the file and the step, with the system's words for why:
// "<path>: could not be created (Permission denied)".
#pragma once

#include <memory>
#include <string>

#include "files/file_ops.h"

namespace files {

// Whether `target` may be replaced: a regular file that is not read-only, or
// nothing at all unless `mustExist`. A read-only file is left alone, as a
// refused copy would leave it: checked here rather than trusted to a rename,
// which would replace it.
Status CheckReplaceable(FileOps& ops, const std::string& target, bool mustExist);

// The same for a file of the program's own (a backup), whose place a link
// may have taken: a link there may be replaced, whatever it leads to.
Status CheckOwnReplaceable(FileOps& ops, const std::string& target);

// Whether a leftover at `path` can be cleared for a new file, as Begin()
// clears the temp's place: anything can but a folder (a link to one can).
// The status holds the cause alone ("is a folder", or the system's words),
// for the caller to name the step it stops: a temp's creation, or a rename
// to `path`.
Status CheckLeftover(FileOps& ops, const std::string& path);

// A lock file, taken with waits between tries while another program holds
// it, for at most `waitMs`; then Busy, saying how long it waited
// ("...; gave up after 10 s").
Status LockWithin(FileOps& ops, const std::string& path, int waitMs,
                  std::unique_ptr<FileLock>* lock);

// How long a run that changes aircraft.cfg (a merge, a restore, an edit)
// waits for another run to let go of the file's lock before it gives up, as
// cfgmerge's help says: a run over a large file on a slow disk holds it for
// seconds, and an installer would rather wait than fail.
constexpr int kLockWaitMs = 10000;
// How long a change of the settings store waits for another program's: less
// than a run on aircraft.cfg. A change there rewrites a file of a few lines
// and holds its lock for milliseconds, while the program waits for it before
// its window shows and as it closes; a program stuck holding it should fail
// the change soon rather than stall every later start.
constexpr int kSettingsLockWaitMs = 5000;

// A wait as messages and the help name it: "10 s", or "100 ms" for one that
// is no whole number of seconds.
std::string WaitText(int ms);

// A new version of one file, on its way in.
class Replacement {
 public:
  struct Plan {
    // The file to replace. A link there is followed: the file it names is
    // replaced and the link stays.
    std::string target;
    // The temp, beside the target. When the target is a link, the temp is
    // made beside the file it names instead (<that file>.tmp), so that the
    // final rename stays within one file system.
    std::string tempPath;
    // Whose permission bits the new file gets: this file's (the target when
    // empty), or `newMode` when it does not exist.
    std::string modeFrom;
    int newMode = kDefaultMode;
    // False for a file of the program's own (a backup): a link at the
    // target is then replaced by the new file, whatever it leads to, the temp
    // stays at tempPath, and the target need not exist.
    bool followLinks = true;
  };

  // Creates the temp: whatever is left at its place (a file, a link, a FIFO,
  // an earlier run's temp) is removed, never followed or written through, and
  // the temp is created exclusively with its permission bits from the start.
  static Status Begin(FileOps& ops, const Plan& plan, std::unique_ptr<Replacement>* out);
  ~Replacement();  // removes the temp unless committed or kept
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The temp, open for writing.
  File& Out() { return *out_; }
  const std::string& TempPath() const { return tempPath_; }

  // Makes the temp durable: flushed to the disk. It stays open, as it is this
  // very file that a commit puts in place, and stays the temp, removed on
  // Abandon() or destruction, until committed.
  Status Ready();
  // Makes the temp durable (unless Ready() did) and puts it in the target's
  // place in one atomic step: this very file, never whatever another program
  // may have put at the temp's name, which is then left alone. A read-only
  // target is left alone, and so is a missing one when `targetMustExist`. On
  // failure the target keeps its bytes; the temp stays until Abandon() or
  // destruction.
  Status Commit(bool targetMustExist);
  // Makes the temp durable and leaves it where it is, as a file of its own.
  Status Keep();
  // Removes the temp now; its status tells whether it is gone.
  Status Abandon();

 private:
  Replacement(FileOps& ops, std::string target, std::string tempPath, bool followLinks);

  FileOps& ops_;
  std::string target_;
  std::string tempPath_;
  bool followLinks_;
  std::unique_ptr<File> out_;
  bool pending_ = false;  // the temp exists and is still ours to remove
  bool ready_ = false;    // the temp is durable
};

// What Begin() and Commit() of `plan` would meet, asked of the system without
// changing anything, for a dry run: the target as Commit() checks it, a temp
// that may be made in its place, and a target that may be replaced (not held
// by another program, on Windows).
Status CheckReplacement(FileOps& ops, const Replacement::Plan& plan, bool targetMustExist);

// All of `text` as the new version of `plan.target`, committed.
Status ReplaceWith(FileOps& ops, const Replacement::Plan& plan, const std::string& text);

// All of a regular file's bytes. With `keepOpen` the file is not closed but
// handed over there, still open.
Status ReadWhole(FileOps& ops, const std::string& path, std::string* text,
                 std::unique_ptr<File>* keepOpen = nullptr);

// Makes `folder` and every missing folder above it, parents first, each with
// permission bits `mode`. A folder that is there already, or that another
// program makes meanwhile, is fine; anything else in its place is not. The
// root (and the start of a relative path) is taken to be there.
Status MakeDirs(FileOps& ops, const std::string& folder, int mode);

}  // namespace files
