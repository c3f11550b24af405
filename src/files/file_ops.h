// The file operations of the program, as one small interface: a real
// implementation per platform (file_ops_posix.cpp, file_ops_win32.cpp); for
// tests, one on files held in memory and a wrapper that injects faults
// (testing/).
//
// The calls are shaped for files that other programs, or a second run of this
// one, may touch at the same time: inputs are opened without ever blocking and
// must be regular files, new files are created exclusively and never through
// a link, and a replace is atomic. Every call returns its Status; none throws
// (but for a failed allocation). Files are raw byte streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/status.h"

namespace files {

// An open file. Destroying it without Close() releases it silently (used on
// error paths, where the close result no longer matters).
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes; `*count` is 0 at the end of the file.
  virtual Status Read(char* buffer, size_t size, size_t* count) = 0;
  // Writes all `size` bytes.
  virtual Status Write(const char* data, size_t size) = 0;
  // Flushes what is written to the disk (fsync / FlushFileBuffers).
  virtual Status Sync() = 0;
  // Closes the file; a last buffered write may fail here.
  virtual Status Close() = 0;
  // Puts this file, made by CreateExclusive, written and synced, in the place
  // of `target` in one atomic step that is on the disk when this returns, and
  // closes it. It is this very file that takes the place, never whatever else
  // now has the name it was made under: when that name no longer leads to
  // it, nothing changes and the result is NotFound. `target` is replaced as
  // it is, so callers resolve links first. What is no file on a disk (a
  // stream that only takes what is written) cannot take a file's place.
  virtual Status Replace(const std::string& /*target*/) {
    return Status::IOError("not a file that can take another's place");
  }
};

// An exclusive lock on a lock file, held until destroyed: a record lock on
// its first byte, which every build of the program takes the same way (the
// Linux build, the Windows build, that build under Wine in any prefix), so
// that all of them exclude one another. The lock file exists only while a
// lock on it is held (a crash may leave it behind, which does no harm: the
// next run takes it and removes it).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Permission bits for a new file: the system's default for new files.
constexpr int kDefaultMode = -1;

struct FileInfo {
  enum class Kind { kMissing, kRegular, kFolder, kOther };
  Kind kind = Kind::kMissing;
  // No write permission bit at all (POSIX), the read-only attribute (Windows).
  bool readOnly = false;
  // Permission bits (POSIX); kDefaultMode where the system has none.
  int mode = kDefaultMode;
  // Which file it is: the same for every path that leads to one file (through
  // links, or as its hard links), different for two files that exist at once.
  // Empty when the system gives none.
  std::string id;
  // Which file this is and which of its contents: another text once the file
  // is replaced or written (POSIX: device, inode, size, modification and
  // change times); empty where the system cannot tell.
  std::string version;
  // A regular file's size in bytes.
  uint64_t size = 0;
  // When it was last written, as Windows counts it on every system: 100 ns
  // ticks since 1601-01-01 UTC (a FILETIME). 0 where the system cannot tell.
  uint64_t writeTime = 0;
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Opens an existing regular file for reading. Anything else (a folder, a
  // FIFO, a device) is refused at once, without blocking.
  virtual Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) = 0;
  // The same for a file of the program's own (a backup): a link at `path` is
  // refused, never followed, so that nobody can make it read another file.
  virtual Status OpenOwnForReading(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Creates a new file for writing with permission bits `mode` exactly (or
  // kDefaultMode). Fails when anything at all is at `path`: a link is never
  // followed, an existing file never emptied.
  virtual Status CreateExclusive(const std::string& path, int mode,
                                 std::unique_ptr<File>* file) = 0;
  // What is at `path`, through links. A missing file is a success with kind
  // kMissing.
  virtual Status Inspect(const std::string& path, FileInfo* info) = 0;
  // The file that `path` names once every link is followed: `path` itself
  // when it is no link, or when the link leads nowhere.
  virtual Status ResolveLinks(const std::string& path, std::string* resolved) = 0;
  // Asks the system, changing nothing, whether this process may put a new
  // file at `path`, in place of whatever is there: create and remove files
  // in its folder, and on Windows remove the file at `path`, which another
  // program prevents while it holds it open without sharing its deletion
  // (Busy, once asked for as long as Replace() tries). For predictions, as a
  // dry run makes: the write itself may still fail.
  virtual Status CheckWritable(const std::string& path) = 0;
  // Moves the file `from` to the name `to`, in place of whatever is there, in
  // one atomic step that is on the disk when this returns: for files of the
  // program's own, under the lock (a backup set aside and put back). A new
  // version of a file goes in by File::Replace instead, which moves the very
  // file written. `to` is replaced as it is, so callers resolve links first.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Removes the name `path` (a link, not what it names; a read-only file too).
  virtual Status Delete(const std::string& path) = 0;
  // Creates the folder `path` with permission bits `mode` (POSIX, less the
  // creation mask; kDefaultMode for the system's default) in a folder that
  // exists. Fails when anything at all is at `path`.
  virtual Status CreateFolder(const std::string& path, int mode) = 0;
  // Calls `visit` with the name of each entry of the folder `folder` (not "."
  // or ".."), in no particular order, one at a time, so that a folder of any
  // size costs no memory.
  virtual Status ListFolder(const std::string& folder,
                            const std::function<void(const std::string& name)>& visit) = 0;
  // The same with what each entry is, as Inspect() says of it (through
  // links), but without its `version`, and without its `id` unless it is a
  // folder: for a walk of many files, which a system may answer with one
  // call for the whole folder. Here each is inspected in turn; a failure
  // names the entry.
  virtual Status ListFolderInfo(
      const std::string& folder,
      const std::function<void(const std::string& name, const FileInfo& info)>& visit);
  // Takes the lock file `path`, creating it, without waiting: Busy while
  // another program holds it; Unsupported, leaving no lock file, where the
  // file system cannot lock at all. Whatever is left at `path` that no
  // running program can hold (a link, a FIFO, a socket, an empty folder, a
  // read-only file) is removed first, never followed. See LockWithin() for a
  // bounded wait.
  virtual Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) = 0;
  // Waits between two tries of something that was busy.
  virtual void Sleep(int milliseconds) = 0;
  // `path` as a full path from the root, the way the system finds it (a
  // relative one from the current folder), with "." and ".." taken out by
  // name and the platform's separators.
  virtual Status FullPath(const std::string& path, std::string* full) = 0;
  // The separator between a folder's name and the names in it, as FullPath
  // writes it.
  virtual char Separator() const { return '/'; }
};

// The platform's real file operations.
FileOps& RealFileOps();

}  // namespace files
