// The file operations the configuration merge needs, as one small interface:
// a real implementation per platform (file_ops_posix.cpp, file_ops_win32.cpp),
// an in-memory one (memory_file_ops.h) and a fault-injecting wrapper for tests
// (fault_file_ops.h).
//
// Every call reports failure through its result; none throws. Files are raw
// byte streams: text-mode rules are applied by the merge itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace merge {

// An open file. Destroying it without Close() releases it silently (used on
// error paths, where the close result no longer matters).
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes. Returns the count read (0 at end of file), or -1
  // on a read error.
  virtual long Read(char* buffer, size_t size) = 0;
  // Writes all `size` bytes; false on any error.
  virtual bool Write(const char* data, size_t size) = 0;
  // Flushes buffered bytes and makes them durable (fsync / FlushFileBuffers).
  virtual bool Sync() = 0;
  // Closes the file; false when the close (or a last buffered write) failed.
  virtual bool Close() = 0;
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates or empties `path` for writing. Null on failure.
  virtual std::unique_ptr<File> CreateForWriting(const std::string& path) = 0;
  // Opens an existing file for reading. Null when missing or refused.
  virtual std::unique_ptr<File> OpenForReading(const std::string& path) = 0;
  // True when `path` exists and may be replaced (not read-only).
  virtual bool IsWritable(const std::string& path) = 0;
  // Atomically and durably replaces `to` with `from` (rename over it, keeping
  // `to`'s permission bits; then the folder is synced).
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  virtual bool Delete(const std::string& path) = 0;
  // The system's words for the last failure of any call above, such as "No
  // space left on device"; asked right after the failure, before any other call.
  virtual std::string LastErrorText() = 0;
};

// The platform's real file operations.
FileOps& RealFileOps();

}  // namespace merge
