// File operations on Windows: handles from CreateFileA, no buffering of their
// own (callers buffer in large blocks), FlushFileBuffers for durability,
// MoveFileExA for the atomic replace, and a lock file that nobody may share
// and that the system deletes when its handle closes.
#include <windows.h>

#include "base/no_destructor.h"
#include "files/file_ops.h"

namespace files {
namespace {

// Shared for reading and writing, as other programs may look at the files
// while we work on them.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Virus scanners and indexers open a file for a moment without letting it be
// replaced; a replace tries again for this long before it gives up.
constexpr DWORD kReplaceRetryMs = 3000;
constexpr DWORD kReplaceRetryStepMs = 50;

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

bool IsSharingViolation(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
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
    if (path.empty()) return ErrorStatus(ERROR_FILE_NOT_FOUND);
    auto opened = std::make_unique<Win32File>();
    if (!opened->Open(path, GENERIC_READ, kShareMode, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) {
      return OpenFailure(path, GetLastError());
    }
    const Status status = CheckDiskFile(opened->handle());
    if (status.Ok()) *file = std::move(opened);
    return status;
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

  Status Replace(const std::string& from, const std::string& to) override {
    // The data of `from` was flushed before; write-through makes the move
    // itself durable before the call returns.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    for (DWORD waited = 0;; waited += kReplaceRetryStepMs) {
      if (MoveFileExA(from.c_str(), to.c_str(), flags)) return Status();
      const DWORD error = GetLastError();
      if (!IsSharingViolation(error) || waited >= kReplaceRetryMs) return ErrorStatus(error);
      ::Sleep(kReplaceRetryStepMs);
    }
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

  Status ListFolder(const std::string& folder,
                    const std::function<void(const std::string& name)>& visit) override {
    const bool separated =
        folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':';
    const std::string pattern = folder + (separated ? "*" : "\\*");
    WIN32_FIND_DATAA entry;
    const HANDLE first = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE) return LastError();
    // Closed however the visits end, a failed allocation among them too.
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> find(first, FindClose);
    do {
      const std::string name = entry.cFileName;
      if (name != "." && name != "..") visit(name);
    } while (FindNextFileA(find.get(), &entry));
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES ? Status() : ErrorStatus(error);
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
};

}  // namespace

// Never destroyed, like the other system objects the program reaches at exit.
FileOps& RealFileOps() {
  static base::NoDestructor<Win32FileOps> ops;
  return *ops;
}

}  // namespace files
