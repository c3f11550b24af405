// File operations on POSIX: plain descriptors, no buffering of their own
// (callers buffer in large blocks), fsync for durability, rename for the
// atomic replace, and an open-file-description record lock on a lock file for
// exclusion.
//
// Each object that owns a descriptor is made before the descriptor is
// opened, so that running out of memory never leaves one open, nor a lock
// file or a new file behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/no_destructor.h"
#include "files/file_ops.h"
#include "files/path.h"

namespace files {
namespace {

Status ErrorStatus(int error) {
  std::string cause = std::strerror(error);
  return error == ENOENT ? Status::NotFound(std::move(cause)) : Status::IOError(std::move(cause));
}

Status LastError() { return ErrorStatus(errno); }

// Whether an open file is a regular one, not a folder, a FIFO or a device.
Status CheckRegular(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return LastError();
  if (S_ISDIR(info.st_mode)) return ErrorStatus(EISDIR);
  return S_ISREG(info.st_mode) ? Status() : Status::IOError("not a regular file");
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

// Seconds from 1601-01-01 to 1970-01-01, both UTC: where a FILETIME's count
// of 100 ns ticks starts against the Unix epoch.
constexpr uint64_t kFileTimeEpochSeconds = 11644473600;

// The last write of `st` as a FILETIME. A file older than 1601 cannot be
// counted so: 0, as where the system cannot tell.
uint64_t WriteTimeOf(const struct stat& st) {
  const auto seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  if (seconds < -static_cast<int64_t>(kFileTimeEpochSeconds)) return 0;
  const auto since1601 =
      static_cast<uint64_t>(seconds + static_cast<int64_t>(kFileTimeEpochSeconds));
  return since1601 * 10000000 + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

std::string IdOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// All of FileInfo that needs no text made.
void Describe(const struct stat& st, FileInfo* info) {
  info->kind = S_ISREG(st.st_mode)   ? FileInfo::Kind::kRegular
               : S_ISDIR(st.st_mode) ? FileInfo::Kind::kFolder
                                     : FileInfo::Kind::kOther;
  info->mode = static_cast<int>(st.st_mode & 07777);
  // The permission bits, not access(): as root access() allows everything,
  // while a file without write bits is meant to be left alone.
  info->readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  info->size = static_cast<uint64_t>(st.st_size);
  info->writeTime = WriteTimeOf(st);
}

// Whether `path` itself (not a link there) still names the open file `fd`.
bool StillNamed(int fd, const std::string& path) {
  struct stat held;
  struct stat named;
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// A rename is durable only once the folder that holds the name is synced.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

class PosixFile : public File {
 public:
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  // Opens `path`; the error keeps errno for the caller to look at.
  Status Open(const std::string& path, int flags, int mode) {
    path_ = path;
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

  // Callers replace under a lock, so only a program that ignores it can have
  // put something else at this file's name meanwhile; that is left alone,
  // and so is the target.
  Status Replace(const std::string& target) override {
    if (!StillNamed(fd_, path_)) {
      return Status::NotFound(path_ + " was removed or replaced by another program");
    }
    const std::string folder = FolderOf(target);  // nothing to allocate once renamed
    const Status closed = Close();
    if (!closed.Ok()) return closed;
    if (rename(path_.c_str(), target.c_str()) != 0) return LastError();
    // The new file is in place once the rename is done; a folder that will
    // not sync (some network and FUSE mounts refuse it) only leaves the new
    // name less sure to survive a power cut, and reporting a failure then
    // would misstate what the file holds.
    SyncFolder(folder);
    return Status();
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A record lock on the first byte of the open file `fd`, of `type` (F_WRLCK,
// F_RDLCK), without waiting. It is an open-file-description lock
// (F_OFD_SETLK): it belongs to the open file, not to the process, so two
// takers in one process exclude each other too, and it conflicts with the
// POSIX record locks that Wine takes for LockFileEx (flock does neither).
Status SetLock(int fd, int type) {
  struct flock lock = {};
  lock.l_type = static_cast<short>(type);
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Status();
  switch (errno) {
    case EAGAIN:
    case EACCES:
    case EINTR:
      return Status::Busy("held by another program");
    case ENOLCK:  // NFS without its lock daemon
    case EOPNOTSUPP:
      return Status::Unsupported(std::strerror(errno));
    default:
      return LastError();
  }
}

// A lock file, held with a record lock on its first byte. It exists only
// while held: it is removed while still held, so that whoever opened it
// meanwhile finds, once it has the lock, that the name no longer leads to it,
// and tries again. What stands at its name that no running program can hold
// is cleared first, never followed.
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(std::string path) : path_(std::move(path)) {}
  ~PosixFileLock() override {
    if (held_) RemoveName(file_.fd());
  }  // then file_ closes, which releases the lock

  // Takes the lock without waiting: Busy while another holds it.
  Status Take() {
    Status status = Open();
    if (status.Ok()) status = SetLock(file_.fd(), F_WRLCK);
    // A file system without locks leaves no lock file either.
    if (status.Unsupported()) RemoveName(file_.fd());
    if (!status.Ok()) return status;
    if (!StillNamed(file_.fd(), path_)) return Status::Busy("held by another program");
    held_ = true;
    return Status();
  }

 private:
  // Leftovers cleared in one try before giving up, should others keep
  // leaving new ones.
  static constexpr int kLeftoverTries = 3;

  // Removes the lock's name, as long as it leads to the open file `fd`.
  Status RemoveName(int fd) {
    if (!StillNamed(fd, path_) || unlink(path_.c_str()) == 0 || errno == ENOENT) return Status();
    return LastError();
  }

  // Opens the lock file for writing, creating it, never through a link and
  // never blocking on a FIFO, once what stood in its way is cleared.
  Status Open() {
    for (int tries = 0;; ++tries) {
      Status status = file_.Open(path_, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
      const int error = status.Ok() ? 0 : errno;
      if (status.Ok()) status = CheckRegular(file_.fd());
      if (status.Ok()) return status;
      if (file_.fd() >= 0) file_.Close();  // a FIFO or a device
      if (tries == kLeftoverTries) return status;
      const Status cleared = ClearLeftover(error, status);
      if (!cleared.Ok()) return cleared;
    }
  }

  // Clears what stands at the lock's name after it did not open as a regular
  // file, `error` being the open's errno (0 when it opened a FIFO or a
  // device) and `refused` its status. Ok when the name may be tried again.
  Status ClearLeftover(int error, const Status& refused) {
    struct stat info;
    if (lstat(path_.c_str(), &info) != 0) {
      if (errno != ENOENT) return LastError();
      return error != 0 ? refused : Status();  // the open failed on its own
    }
    if (S_ISDIR(info.st_mode)) return RemoveFolder();
    if (!S_ISREG(info.st_mode)) {  // a link, a FIFO, a socket, a device
      return unlink(path_.c_str()) == 0 || errno == ENOENT ? Status() : LastError();
    }
    if (error == EACCES) return ClearUnwritable();
    return error != 0 ? refused : Status();
  }

  // An empty folder goes; rmdir removes nothing else, so a lock file that
  // another run made there meanwhile stays. One that holds files is in the
  // way for good: what is in it may be somebody's.
  Status RemoveFolder() {
    if (rmdir(path_.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return Status();
    if (errno == ENOTEMPTY || errno == EEXIST) {
      return Status::IOError("a folder that is not empty is in the way");
    }
    return LastError();
  }

  // A regular file this user may not write to: another user's lock file,
  // held or left behind, or a read-only leftover. A read lock tells which:
  // refused while another program holds the file; granted, the file is
  // nobody's, and it is removed while the read lock keeps other takers out.
  Status ClearUnwritable() {
    PosixFile file;
    Status status = file.Open(path_, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (status.NotFound()) return Status();  // gone meanwhile: try again
    if (status.Ok()) status = SetLock(file.fd(), F_RDLCK);
    if (status.Unsupported()) status = Status();  // then nobody can hold it
    return status.Ok() ? RemoveName(file.fd()) : status;
  }

  std::string path_;
  PosixFile file_;
  bool held_ = false;
};

class PosixFileOps : public FileOps {
 public:
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return OpenRegular(path, 0, file);
  }

  Status OpenOwnForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return OpenRegular(path, O_NOFOLLOW, file);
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
    Describe(st, info);
    info->id = IdOf(st);
    info->version = VersionOf(st);
    return Status();
  }

  // Each entry asked of the open folder (fstatat), as find does: no path is
  // looked up from the root again.
  Status ListFolderInfo(
      const std::string& folder,
      const std::function<void(const std::string& name, const FileInfo& info)>& visit) override {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                                  closedir);
    if (!dir) return LastError();
    FileInfo info;
    for (;;) {
      errno = 0;
      const struct dirent* entry = readdir(dir.get());
      if (entry == nullptr) return errno == 0 ? Status() : LastError();
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      info = FileInfo();
      struct stat st;
      if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0) {
        Describe(st, &info);
        if (info.kind == FileInfo::Kind::kFolder) info.id = IdOf(st);
      } else if (errno != ENOENT) {  // a link that leads nowhere is nothing
        const Status status = LastError();
        const std::string path = folder + "/" + entry->d_name;
        return Status::IOError(path, "could not be inspected", status);
      }
      visit(entry->d_name, info);
    }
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

  Status CheckWritable(const std::string& path) override {
    // Only the folder decides. The system's own answer for this process
    // knows root, access lists and read-only mounts, which bits do not tell.
    const std::string folder = FolderOf(path);
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? Status()
                                                                             : LastError();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    // Nothing is allocated before the rename, so that one that undoes a step
    // when memory ran out (a backup put back) still happens.
    if (rename(from.c_str(), to.c_str()) != 0) return LastError();
    // The new file is in place once the rename is done; a folder that will
    // not sync (some network and FUSE mounts refuse it, or its name finds no
    // memory) only leaves the new name less sure to survive a power cut, and
    // reporting a failure then would misstate what the file holds.
    try {
      SyncFolder(FolderOf(to));
    } catch (const std::bad_alloc&) {
    }
    return Status();
  }

  Status Delete(const std::string& path) override {
    return unlink(path.c_str()) == 0 ? Status() : LastError();
  }

  Status CreateFolder(const std::string& path, int mode) override {
    const mode_t bits = mode == kDefaultMode ? 0777 : static_cast<mode_t>(mode);
    return mkdir(path.c_str(), bits) == 0 ? Status() : LastError();
  }

  Status ListFolder(const std::string& folder,
                    const std::function<void(const std::string& name)>& visit) override {
    // Closed however the visits end, a failed allocation among them too.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                                  closedir);
    if (!dir) return LastError();
    for (;;) {
      errno = 0;
      const struct dirent* entry = readdir(dir.get());
      if (entry == nullptr) return errno == 0 ? Status() : LastError();
      const std::string name = entry->d_name;
      if (name != "." && name != "..") visit(name);
    }
  }

  Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    auto taken = std::make_unique<PosixFileLock>(path);
    const Status status = taken->Take();
    if (status.Ok()) *lock = std::move(taken);
    return status;
  }

  Status FullPath(const std::string& path, std::string* full) override {
    if (!path.empty() && path[0] == '/') {
      *full = FullPathFrom("/", path);
      return Status();
    }
    const std::unique_ptr<char, void (*)(void*)> current(getcwd(nullptr, 0), std::free);
    if (!current) return LastError();
    *full = FullPathFrom(current.get(), path);
    return Status();
  }

  void Sleep(int milliseconds) override {
    struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

 private:
  // Opens an existing regular file for reading with `flags` added (a link
  // that O_NOFOLLOW refuses is called one). Non-blocking, so that a FIFO
  // cannot hold the open up; a regular file ignores the flag.
  static Status OpenRegular(const std::string& path, int flags, std::unique_ptr<File>* file) {
    if (path.empty()) return ErrorStatus(ENOENT);  // a file that cannot be opened
    auto opened = std::make_unique<PosixFile>();
    Status status = opened->Open(path, O_RDONLY | O_NONBLOCK | flags, 0);
    if (!status.Ok() && errno == ELOOP && (flags & O_NOFOLLOW) != 0) {
      return Status::IOError("is a link");
    }
    if (status.Ok()) status = CheckRegular(opened->fd());
    if (status.Ok()) *file = std::move(opened);
    return status;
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
