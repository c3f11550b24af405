// File operations on POSIX: plain descriptors, no buffering of their own
// (callers buffer in large blocks), fsync for durability, rename for the
// atomic replace, flock on a lock file for exclusion.
//
// Each object that owns a descriptor is made before the descriptor is
// opened, so that running out of memory never leaves one open, nor a lock
// file or a new file behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/no_destructor.h"
#include "files/file_ops.h"
#include "files/path.h"

namespace files {
namespace {

Status ErrorStatus(int error) {
  std::string cause = std::strerror(error);
  return error == ENOENT ? Status::NotFound(std::move(cause)) : Status::Failed(std::move(cause));
}

Status LastError() { return ErrorStatus(errno); }

// Whether an open file is a regular one, not a folder, a FIFO or a device.
Status CheckRegular(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return LastError();
  if (S_ISDIR(info.st_mode)) return ErrorStatus(EISDIR);
  return S_ISREG(info.st_mode) ? Status() : Status::Failed("not a regular file");
}

// A file's identity and the times of its last changes, to the nanosecond.
std::string VersionOf(const struct stat& st) {
  std::string version;
  for (const auto part :
       {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
        static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_mtim.tv_sec),
        static_cast<uint64_t>(st.st_mtim.tv_nsec), static_cast<uint64_t>(st.st_ctim.tv_sec),
        static_cast<uint64_t>(st.st_ctim.tv_nsec)}) {
    version += std::to_string(part) + ":";
  }
  return version;
}

// Whether `path` still names the open file `fd`.
bool StillNamed(int fd, const std::string& path) {
  struct stat held;
  struct stat named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

class PosixFile : public File {
 public:
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  // Opens `path`; the error keeps errno for the caller to look at.
  Status Open(const std::string& path, int flags, int mode) {
    fd_ = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    return fd_ >= 0 ? Status() : LastError();
  }
  int fd() const { return fd_; }

  Status Read(char* buffer, size_t size, size_t* count) override {
    for (;;) {
      const ssize_t got = read(fd_, buffer, size);
      if (got >= 0) {
        *count = static_cast<size_t>(got);
        return Status();
      }
      if (errno != EINTR) return LastError();
    }
  }

  Status Write(const char* data, size_t size) override {
    while (size > 0) {
      const ssize_t count = write(fd_, data, size);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return LastError();
      if (count == 0) return ErrorStatus(EIO);
      data += count;
      size -= static_cast<size_t>(count);
    }
    return Status();
  }

  Status Sync() override { return fsync(fd_) == 0 ? Status() : LastError(); }

  Status Close() override {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 ? Status() : LastError();
  }

 private:
  int fd_ = -1;
};

// A lock file held with flock. It is removed while still held, so that no
// lock file stays behind; whoever opened it meanwhile finds on taking the
// lock that the name no longer leads to it, and tries again.
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(std::string path) : path_(std::move(path)) {}
  ~PosixFileLock() override {
    if (held_) unlink(path_.c_str());
  }  // then file_ closes, which releases the flock

  // Takes the lock without waiting: Busy while another holds it.
  Status Take() {
    Status status = Open();
    if (status.Ok()) status = CheckRegular(file_.fd());
    if (!status.Ok()) return status;
    if (flock(file_.fd(), LOCK_EX | LOCK_NB) != 0) {
      return errno == EWOULDBLOCK || errno == EINTR ? Busy() : LastError();
    }
    if (!StillNamed(file_.fd(), path_)) return Busy();
    held_ = true;
    return Status();
  }

 private:
  static Status Busy() { return Status::Busy("held by another program"); }

  // Never through a link, never blocking on a FIFO. Locking needs no write
  // access, but flock over NFS does: read-only only where writing is refused.
  Status Open() {
    const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK;
    Status status = file_.Open(path_, O_RDWR | flags, 0644);
    if (!status.Ok() && errno == EACCES) status = file_.Open(path_, O_RDONLY | flags, 0644);
    if (!status.Ok() && errno == ELOOP) return Status::Failed("not a regular file");
    return status;
  }

  std::string path_;
  PosixFile file_;
  bool held_ = false;
};

// A rename is durable only once the folder that holds the name is synced.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

class PosixFileOps : public FileOps {
 public:
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    if (path.empty()) return ErrorStatus(ENOENT);  // a file that cannot be opened
    auto opened = std::make_unique<PosixFile>();
    // Non-blocking, so that a FIFO cannot hold the open up; a regular file
    // ignores the flag.
    Status status = opened->Open(path, O_RDONLY | O_NONBLOCK, 0);
    if (status.Ok()) status = CheckRegular(opened->fd());
    if (status.Ok()) *file = std::move(opened);
    return status;
  }

  Status CreateExclusive(const std::string& path, int mode, std::unique_ptr<File>* file) override {
    if (path.empty()) return ErrorStatus(ENOENT);
    auto created = std::make_unique<PosixFile>();
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    const Status status = created->Open(path, flags, mode == kDefaultMode ? 0666 : mode);
    if (!status.Ok()) return status;
    // The creation mask may have taken bits away: set them exactly.
    if (mode != kDefaultMode && fchmod(created->fd(), static_cast<mode_t>(mode)) != 0) {
      const int error = errno;
      unlink(path.c_str());
      return ErrorStatus(error);
    }
    *file = std::move(created);
    return Status();
  }

  Status Inspect(const std::string& path, FileInfo* info) override {
    *info = FileInfo();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? Status() : LastError();
    info->kind = S_ISREG(st.st_mode)   ? FileInfo::Kind::kRegular
                 : S_ISDIR(st.st_mode) ? FileInfo::Kind::kFolder
                                       : FileInfo::Kind::kOther;
    info->mode = static_cast<int>(st.st_mode & 07777);
    // The permission bits, not access(): as root access() allows everything,
    // while a file without write bits is meant to be left alone.
    info->readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info->version = VersionOf(st);
    return Status();
  }

  Status ResolveLinks(const std::string& path, std::string* resolved) override {
    *resolved = path;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return Status();
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return errno == ENOENT ? Status() : LastError();
    std::string copy;
    try {
      copy = real;
    } catch (...) {
      std::free(real);
      throw;
    }
    std::free(real);
    *resolved = std::move(copy);
    return Status();
  }

  Status Replace(const std::string& from, const std::string& to) override {
    const std::string folder = FolderOf(to);  // nothing to allocate once renamed
    if (rename(from.c_str(), to.c_str()) != 0) return LastError();
    // The new file is in place once the rename is done; a folder that will
    // not sync (some network and FUSE mounts refuse it) only leaves the new
    // name less sure to survive a power cut, and reporting a failure then
    // would misstate what the file holds.
    SyncFolder(folder);
    return Status();
  }

  Status Delete(const std::string& path) override {
    return unlink(path.c_str()) == 0 ? Status() : LastError();
  }

  Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    auto taken = std::make_unique<PosixFileLock>(path);
    const Status status = taken->Take();
    if (status.Ok()) *lock = std::move(taken);
    return status;
  }

  void Sleep(int milliseconds) override {
    struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

// Never destroyed: a store closed at process exit still writes through it
// after the destructors of statics have run.
FileOps& RealFileOps() {
  static base::NoDestructor<PosixFileOps> ops;
  return *ops;
}

}  // namespace files
