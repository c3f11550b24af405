// File operations on POSIX: plain descriptors, no buffering of their own (the
// merge buffers in large blocks), fsync for durability and rename for the
// atomic replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "merge/file_ops.h"

namespace merge {
namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, int* lastError) : fd_(fd), lastError_(lastError) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  long Read(char* buffer, size_t size) override {
    for (;;) {
      const ssize_t count = read(fd_, buffer, size);
      if (count >= 0) return static_cast<long>(count);
      if (errno != EINTR) {
        RecordError();
        return -1;
      }
    }
  }

  bool Write(const char* data, size_t size) override {
    while (size > 0) {
      const ssize_t count = write(fd_, data, size);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return !RecordError();
      if (count == 0) return false;
      data += count;
      size -= static_cast<size_t>(count);
    }
    return true;
  }

  bool Sync() override { return fsync(fd_) == 0 || !RecordError(); }

  bool Close() override {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || !RecordError();
  }

 private:
  // Keeps errno for LastErrorText(); always true, so `!RecordError()` reads as
  // "record it and fail".
  bool RecordError() {
    *lastError_ = errno;
    return true;
  }

  int fd_;
  int* lastError_;
};

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is durable only once the folder that holds the name is synced.
bool SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

class PosixFileOps : public FileOps {
 public:
  std::unique_ptr<File> CreateForWriting(const std::string& path) override {
    return OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  }

  std::unique_ptr<File> OpenForReading(const std::string& path) override {
    return OpenFile(path, O_RDONLY);
  }

  bool IsWritable(const std::string& path) override {
    // The permission bits, not access(): as root access() allows everything,
    // while a file without write bits is meant to be left alone.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return Fail(errno);
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Fail(EACCES);
    return true;
  }

  bool Replace(const std::string& from, const std::string& to) override {
    struct stat old;
    if (stat(to.c_str(), &old) == 0 && chmod(from.c_str(), old.st_mode & 07777) != 0) {
      return Fail(errno);
    }
    if (rename(from.c_str(), to.c_str()) != 0) return Fail(errno);
    // The new text is in place once the rename is done; a folder that will
    // not sync only leaves the new name less sure to survive a power cut,
    // and reporting a failure then would misstate what aircraft.cfg holds.
    SyncDirectory(DirectoryOf(to));
    return true;
  }

  bool Delete(const std::string& path) override { return unlink(path.c_str()) == 0 || Fail(errno); }

  std::string LastErrorText() override { return std::strerror(error_); }

 private:
  std::unique_ptr<File> OpenFile(const std::string& path, int flags) {
    errno = ENOENT;  // an empty path is a file that cannot be opened
    const int fd = path.empty() ? -1 : open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
      Fail(errno);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd, &error_);
  }

  bool Fail(int error) {
    error_ = error;
    return false;
  }

  int error_ = 0;
};

}  // namespace

FileOps& RealFileOps() {
  static PosixFileOps ops;
  return ops;
}

}  // namespace merge
