// File operations on Windows: handles from CreateFileA, no buffering of their
// own (callers buffer in large blocks), FlushFileBuffers for durability,
// MoveFileExA for the atomic replace, and a lock file that nobody may share
// and that the system deletes when its handle closes.
#include <windows.h>

#include <vector>

#include "base/no_destructor.h"
#include "files/file_ops.h"

namespace files {
namespace {

// Shared for reading and writing, as other programs may look at the files
// while we work on them.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Virus scanners and indexers open a file for a moment without letting it be
// replaced, or read at all; an open or a replace tries again for this long
// before it gives up.
constexpr DWORD kHeldRetryMs = 3000;
constexpr DWORD kHeldRetryStepMs = 50;
// Asking about a file, without reading or writing it, shares it with anyone.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string ErrorText(DWORD error) {
  char text[512];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string result(text, length);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == '.' || result.back() == ' ')) {
    result.pop_back();
  }
  return result.empty() ? "error " + std::to_string(error) : result;
}

Status ErrorStatus(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status::NotFound(ErrorText(error));
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Status::Busy(ErrorText(error));
    default:
      return Status::Failed(ErrorText(error));
  }
}

Status LastError() { return ErrorStatus(GetLastError()); }

// Whether an open failed because another program holds the file.
bool IsHeld(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The same for a move, which is refused as access denied while another
// program holds the file it would replace.
bool IsHeldOrDenied(DWORD error) { return IsHeld(error) || error == ERROR_ACCESS_DENIED; }

// `attempt` again while it fails because another program holds the file, for
// at most kHeldRetryMs; false keeps the system's last error.
template <typename Attempt>
bool WhileHeld(bool (*held)(DWORD), Attempt attempt) {
  for (DWORD waited = 0;; waited += kHeldRetryStepMs) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (!held(error) || waited >= kHeldRetryMs) return false;
    ::Sleep(kHeldRetryStepMs);
  }
}

// Reads and writes take at most 1 GiB at a time: the calls count in DWORDs.
DWORD Chunk(size_t size) { return size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size); }

// Each object that owns a handle is made before the handle is opened, so
// that running out of memory never leaves one open, nor a lock file or a new
// file behind.
class Win32File : public File {
 public:
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  // Opens `path` as CreateFileA does; false keeps the system's error.
  bool Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    handle_ = CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  HANDLE handle() const { return handle_; }

  Status Read(char* buffer, size_t size, size_t* count) override {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, Chunk(size), &got, nullptr)) return LastError();
    *count = got;
    return Status();
  }

  Status Write(const char* data, size_t size) override {
    while (size > 0) {
      DWORD count = 0;
      if (!WriteFile(handle_, data, Chunk(size), &count, nullptr)) return LastError();
      if (count == 0) return ErrorStatus(ERROR_WRITE_FAULT);
      data += count;
      size -= count;
    }
    return Status();
  }

  Status Sync() override { return FlushFileBuffers(handle_) ? Status() : LastError(); }

  Status Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) ? Status() : LastError();
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A lock file that nobody may share; closing its handle deletes it
// (FILE_FLAG_DELETE_ON_CLOSE), also when the process dies.
class Win32FileLock : public FileLock {
 public:
  Win32File file;
};

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a path did not open as a file, `error` being the system's answer: a
// folder says so.
Status OpenFailure(const std::string& path, DWORD error) {
  return IsFolder(path) ? Status::Failed("is a folder") : ErrorStatus(error);
}

// Only files on a disk are read or locked: not a pipe, a console or a device.
Status CheckDiskFile(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_DISK ? Status() : Status::Failed("not a regular file");
}

// "serial:high:low" of the file at `path`, which stay the same whichever
// name leads to it; empty when the system does not say.
std::string FileIdOf(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  BY_HANDLE_FILE_INFORMATION file;
  const bool known = GetFileInformationByHandle(handle, &file) != 0;
  CloseHandle(handle);
  if (!known) return std::string();
  return std::to_string(file.dwVolumeSerialNumber) + ":" + std::to_string(file.nFileIndexHigh) +
         ":" + std::to_string(file.nFileIndexLow);
}

// An open file that is a link (a reparse point opened as itself) is refused.
Status CheckNotLink(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION file;
  if (!GetFileInformationByHandle(handle, &file)) return LastError();
  return (file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Status::Failed("is a link")
                                                                : Status();
}

// "\\?\C:\x" as GetFinalPathNameByHandleA gives it, as "C:\x"; "\\?\UNC\s\x"
// as "\\s\x".
std::string WithoutLongPathPrefix(const std::string& path) {
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

class Win32FileOps : public FileOps {
 public:
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return OpenRegular(path, FILE_ATTRIBUTE_NORMAL, file);
  }

  Status OpenOwnForReading(const std::string& path, std::unique_ptr<File>* file) override {
    return OpenRegular(path, FILE_FLAG_OPEN_REPARSE_POINT, file);
  }

  Status CreateExclusive(const std::string& path, int /*mode*/,
                         std::unique_ptr<File>* file) override {
    if (path.empty()) return ErrorStatus(ERROR_FILE_NOT_FOUND);
    auto created = std::make_unique<Win32File>();
    // CREATE_NEW: whatever is at the path stays as it is and fails the call.
    if (!created->Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)) {
      return OpenFailure(path, GetLastError());
    }
    *file = std::move(created);
    return Status();
  }

  Status Inspect(const std::string& path, FileInfo* info) override {
    *info = FileInfo();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const Status status = LastError();
      return status.NotFound() ? Status() : status;
    }
    info->kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileInfo::Kind::kFolder
                                                         : FileInfo::Kind::kRegular;
    info->readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    info->id = FileIdOf(path);
    return Status();
  }

  Status ResolveLinks(const std::string& path, std::string* resolved) override {
    *resolved = path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return Status();
    }
    const HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Status();  // a link that leads nowhere
    char buffer[32768];
    const DWORD length =
        GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    const Status status = length > 0 && length < sizeof buffer ? Status() : LastError();
    CloseHandle(handle);
    if (status.Ok()) *resolved = WithoutLongPathPrefix(std::string(buffer, length));
    return status;
  }

  // Opening with the access a change needs asks the system's own access
  // check, and the sharing of whoever holds the file: adding a file to the
  // folder, then deleting what is at `path`, as a replace does. The folder's
  // security is asked as well: under Wine it follows the folder's Unix
  // permissions, which an open does not check.
  Status CheckWritable(const std::string& path) override {
    const std::string folder = FolderPath(path);
    Status status = CheckAllowed(folder, FILE_ADD_FILE);
    if (status.Ok()) status = OpenToProbe(folder, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (!status.Ok() || attributes == INVALID_FILE_ATTRIBUTES) return status;
    return OpenToProbe(path, DELETE, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  }

  Status Replace(const std::string& from, const std::string& to) override {
    // The data of `from` was flushed before; write-through makes the move
    // itself durable before the call returns.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const bool moved =
        WhileHeld(IsHeldOrDenied, [&] { return MoveFileExA(from.c_str(), to.c_str(), flags); });
    return moved ? Status() : LastError();
  }

  Status Delete(const std::string& path) override {
    if (DeleteFileA(path.c_str())) return Status();
    // A read-only or hidden leftover is still ours to remove.
    if (GetLastError() == ERROR_ACCESS_DENIED &&
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(path.c_str())) {
      return Status();
    }
    return LastError();
  }

  Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    auto taken = std::make_unique<Win32FileLock>();
    const DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE;
    if (!taken->file.Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, flags)) {
      const DWORD error = GetLastError();
      const Status status = OpenFailure(path, error);
      // Access is denied, too, while the last holder's lock file is being deleted.
      const bool held = status.Busy() || (error == ERROR_ACCESS_DENIED && !IsFolder(path));
      return held ? Status::Busy("held by another program") : status;
    }
    const Status status = CheckDiskFile(taken->file.handle());
    if (status.Ok()) *lock = std::move(taken);
    return status;
  }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

 private:
  // Whether the security of `path` grants this process `access`, by the
  // system's access check against the process's own token. A security the
  // system cannot tell (a file system without one) denies nothing.
  static Status CheckAllowed(const std::string& path, DWORD access) {
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), parts, nullptr, 0, &size);
    std::vector<char> security(size);
    HANDLE process = nullptr;
    HANDLE token = nullptr;
    const bool known =
        size > 0 && GetFileSecurityA(path.c_str(), parts, security.data(), size, &size) &&
        OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process) &&
        DuplicateToken(process, SecurityImpersonation, &token);
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = TRUE;
    const bool checked = known && AccessCheck(security.data(), token, access, &mapping, &privileges,
                                              &privilegesSize, &granted, &allowed);
    if (token != nullptr) CloseHandle(token);
    if (process != nullptr) CloseHandle(process);
    return !checked || allowed ? Status() : ErrorStatus(ERROR_ACCESS_DENIED);
  }

  // Whether `path` opens with `access`; asked again while another program
  // holds it.
  static Status OpenToProbe(const std::string& path, DWORD access, DWORD flags) {
    Win32File probe;
    const bool opened = WhileHeld(
        IsHeld, [&] { return probe.Open(path, access, kShareAll, OPEN_EXISTING, flags); });
    return opened ? Status() : LastError();
  }

  // The folder that holds `path`, as the system finds it: "C:\x\" for
  // "C:\x\y", the current folder of drive C for "C:y".
  static std::string FolderPath(const std::string& path) {
    std::vector<char> full(MAX_PATH);
    for (;;) {
      char* name = nullptr;
      const DWORD length =
          GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
      if (length == 0) return path;  // then the probe fails for the system's reason
      if (length < full.size()) {
        return name != nullptr ? std::string(full.data(), name) : std::string(full.data(), length);
      }
      full.resize(length);
    }
  }

  // Opens an existing file on a disk for reading, with `flags`
  // (FILE_FLAG_OPEN_REPARSE_POINT: a link is opened as itself, and refused).
  // A file held without sharing reading is asked again, as a replace is.
  static Status OpenRegular(const std::string& path, DWORD flags, std::unique_ptr<File>* file) {
    if (path.empty()) return ErrorStatus(ERROR_FILE_NOT_FOUND);
    auto opened = std::make_unique<Win32File>();
    const bool ok = WhileHeld(
        IsHeld, [&] { return opened->Open(path, GENERIC_READ, kShareMode, OPEN_EXISTING, flags); });
    if (!ok) return OpenFailure(path, GetLastError());
    Status status = CheckDiskFile(opened->handle());
    if (status.Ok() && (flags & FILE_FLAG_OPEN_REPARSE_POINT)) {
      status = CheckNotLink(opened->handle());
    }
    if (status.Ok()) *file = std::move(opened);
    return status;
  }
};

}  // namespace

// Never destroyed, like the other system objects the program reaches at exit.
FileOps& RealFileOps() {
  static base::NoDestructor<Win32FileOps> ops;
  return *ops;
}

}  // namespace files
