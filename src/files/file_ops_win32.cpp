// File operations on Windows: handles from CreateFileW, no buffering of their
// own (callers buffer in large blocks), FlushFileBuffers for durability, a
// rename by handle for the atomic replace, and LockFileEx on a lock file for
// exclusion.
//
// Paths come and go in the process's ANSI code page (UTF-8, as the programs'
// manifest declares it, on the systems that take that), and every call is
// made with the wide-character path in its full "\\?\" form, so that any
// depth of folders works, past MAX_PATH too, without the system's long-path
// setting.
#include "files/file_ops_win32.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "base/no_destructor.h"
#include "files/file_ops.h"

namespace files {
namespace {

// Shared for reading and writing, as other programs may look at the files
// while we work on them.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Lock files are shared for deleting too: anyone may open one to try its
// lock, and its holder moves it aside while others have it open. Asking
// about a file, without reading or writing it, shares it with anyone too.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Virus scanners and indexers open a file for a moment without letting it be
// replaced, or read at all; an open or a replace tries again for this long
// before it gives up.
constexpr DWORD kHeldRetryMs = 3000;
constexpr DWORD kHeldRetryStepMs = 50;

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

}  // namespace

Status ErrorStatus(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status::NotFound(ErrorText(error));
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Status::Busy(ErrorText(error));
    default:
      return Status::IOError(ErrorText(error));
  }
}

namespace {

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

// The code page of the narrow paths: the one the ANSI calls would take.
UINT PathCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

std::wstring WideOf(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(PathCodePage(), 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(PathCodePage(), 0, text.data(), size, &wide[0], length);
  return wide;
}

// The longest name of one file or folder, in UTF-16 units.
constexpr size_t kMostNameUnits = 255;

std::string NarrowOf(const wchar_t* text, size_t size) {
  const int units = static_cast<int>(size);
  const int length =
      WideCharToMultiByte(PathCodePage(), 0, text, units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(PathCodePage(), 0, text, units, &narrow[0], length, nullptr, nullptr);
  return narrow;
}

// `path` made absolute the way the system resolves a relative one (the
// current folder, the current folder of a drive for "C:x"); empty, with the
// system's error set, when it cannot be.
std::wstring FullWidePath(const std::string& path) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::wstring();
  }
  const std::wstring wide = WideOf(path);
  if (wide.empty()) return std::wstring();
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
  if (written == 0 || written >= needed) return std::wstring();
  full.resize(written);
  return full;
}

// `path` as the wide calls take it at any length: its full path with the
// "\\?\" prefix that makes the system take it as it is ("\\?\UNC\" for a
// share), or a device path as it is. Empty, with the system's error set,
// when it cannot be made.
// A name longer than any file system takes (255 units) is refused as the
// system's ANSI calls refuse it, "The filename or extension is too long",
// where the wide ones would only find nothing.
std::wstring LongPath(const std::string& path) {
  std::wstring full = FullWidePath(path);
  size_t name = 0;
  for (const wchar_t c : full) {
    name = c == L'\\' || c == L'/' ? 0 : name + 1;
    if (name > kMostNameUnits) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return std::wstring();
    }
  }
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return full.empty() ? full : L"\\\\?\\" + full;
}

// The same for the clean-up after a failed allocation, which must not need
// one: without memory for the long form, the path as the ANSI calls take it
// (as far as MAX_PATH), in `*ansi`.
std::wstring LongPathOrAnsi(const std::string& path, bool* ansi) {
  *ansi = false;
  try {
    return LongPath(path);
  } catch (const std::bad_alloc&) {
    *ansi = true;
    return std::wstring();
  }
}

// FILE_RENAME_INFO holds the new name at its end, after a flag, a folder
// handle and the name's length, so its layout differs between 32- and 64-bit
// builds; the size to pass is computed from it, never assumed.
static_assert(offsetof(FILE_RENAME_INFO, FileName) == (sizeof(void*) == 8 ? 20 : 12),
              "FILE_RENAME_INFO as SetFileInformationByHandle reads it");

// Renames the file that `handle` (opened with DELETE access) has open to
// `target`: by the handle, so it is this file that moves, whatever now has
// the name it was opened under. False keeps the system's error.
bool RenameByHandle(HANDLE handle, const std::string& target, bool replace) {
  const std::wstring name = LongPath(target);
  if (name.empty()) return false;
  const size_t nameBytes = name.size() * sizeof(WCHAR);
  // Zeroed: no folder handle, and the name's terminating NUL.
  std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, name.data(), nameBytes);
  return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

// Whether `path` leads to the very file that `handle` has open.
bool SameFile(HANDLE handle, const std::string& path) {
  bool ansi = false;
  const std::wstring name = LongPathOrAnsi(path, &ansi);
  const HANDLE named = ansi ? CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)
                            : CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION held;
  BY_HANDLE_FILE_INFORMATION found;
  const bool same =
      GetFileInformationByHandle(handle, &held) && GetFileInformationByHandle(named, &found) &&
      held.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
      held.nFileIndexHigh == found.nFileIndexHigh && held.nFileIndexLow == found.nFileIndexLow;
  CloseHandle(named);
  return same;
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

  // Opens `path` as CreateFileW does; false keeps the system's error.
  bool Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    const std::wstring name = LongPath(path);
    if (name.empty()) return false;
    handle_ = CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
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

  // Scanners and indexers that hold the target for a moment delay the
  // rename; it is tried again for a while, then flushed, as a write-through
  // move is.
  Status Replace(const std::string& target) override {
    if (!WhileHeld(IsHeldOrDenied, [&] { return RenameByHandle(handle_, target, true); })) {
      return LastError();
    }
    // The new file is in place: a flush that fails now only leaves the new
    // name less sure to survive a power cut, and reporting a failure then
    // would misstate what the file holds.
    FlushFileBuffers(handle_);
    Close();
    return Status();
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The attributes of what is at `path` itself (a link, not what it leads to);
// INVALID_FILE_ATTRIBUTES, with the system's error set, when none.
DWORD AttributesOf(const std::string& path) {
  bool ansi = false;
  const std::wstring name = LongPathOrAnsi(path, &ansi);
  if (ansi) return GetFileAttributesA(path.c_str());
  return name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a path did not open as a file, `error` being the system's answer: a
// folder says so.
Status OpenFailure(const std::string& path, DWORD error) {
  return IsFolder(path) ? Status::IOError("is a folder") : ErrorStatus(error);
}

// Only files on a disk are read or locked: not a pipe, a console or a device.
Status CheckDiskFile(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_DISK ? Status() : Status::IOError("not a regular file");
}

// Removes the file `path`, a read-only or hidden one too.
Status RemoveFile(const std::string& path) {
  bool ansi = false;
  const std::wstring name = LongPathOrAnsi(path, &ansi);
  if (ansi) {
    if (DeleteFileA(path.c_str())) return Status();
    if (GetLastError() == ERROR_ACCESS_DENIED &&
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(path.c_str())) {
      return Status();
    }
    return LastError();
  }
  if (name.empty()) return LastError();
  if (DeleteFileW(name.c_str())) return Status();
  // A read-only or hidden leftover is still ours to remove.
  if (GetLastError() == ERROR_ACCESS_DENIED &&
      SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileW(name.c_str())) {
    return Status();
  }
  return LastError();
}

// The status under the last error, which tells apart causes that share one
// error code. ntdll has always exported RtlGetLastNtStatus; the SDK does not
// declare it. Found once, before any error it is to explain.
class LastNtStatus {
 public:
  LastNtStatus() {
    const FARPROC found = GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetLastNtStatus");
    get_ = reinterpret_cast<Getter>(reinterpret_cast<void (*)()>(found));
  }
  LONG operator()() const { return get_ != nullptr ? get_() : 0; }

 private:
  using Getter = LONG(WINAPI*)();
  Getter get_ = nullptr;
};

// A lock file held with LockFileEx on its first byte. Under Wine that is a
// POSIX record lock on the Unix file, which every other Wine prefix and the
// Linux build see. Anyone may open the file to try its lock. A taker checks,
// once it has the lock, that the name still leads to the file it locked, and
// only then marks it to be deleted once closed, also when the process dies:
// Wine deletes a file so marked when the last handle it knows of closes,
// whoever outside it (another prefix, the Linux build) holds the file. And a
// holder moves the file aside, by its handle, before it lets go, so that
// whoever opened it meanwhile never finds it still named: Wine unlocks a
// closed file a moment before it deletes it. What stands at the name that no
// running program can hold (a read-only file, an empty folder) is cleared
// first.
class Win32FileLock : public FileLock {
 public:
  Win32FileLock(std::string path, const LastNtStatus& lastNtStatus)
      : path_(std::move(path)), lastNtStatus_(lastNtStatus) {}
  ~Win32FileLock() override {
    if (held_) MoveAside();
  }  // then file_ closes: the lock goes, and the file with it

  // Takes the lock without waiting: Busy while another holds it.
  Status Take() {
    Status status = Open();
    if (status.Ok()) status = CheckDiskFile(file_.handle());
    if (status.Ok()) status = Lock();
    if (status.Ok() && !SameFile(file_.handle(), path_)) status = Busy();
    if (status.Ok()) status = DeleteWhenClosed();
    held_ = status.Ok();
    return status;
  }

 private:
  // Leftovers cleared in one try before giving up, should others keep
  // leaving new ones.
  static constexpr int kLeftoverTries = 3;

  static Status Busy() { return Status::Busy("held by another program"); }

  Status Open() {
    const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE;
    for (int tries = 0;; ++tries) {
      if (file_.Open(path_, access, kShareAll, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN)) return Status();
      const DWORD error = GetLastError();
      const LONG ntStatus = lastNtStatus_();
      const DWORD attributes = AttributesOf(path_);
      const LockOpenFailure failure = ClassifyLockOpenFailure(error, ntStatus, attributes);
      if (failure == LockOpenFailure::kHeld) return Busy();
      if (failure == LockOpenFailure::kRefused || tries == kLeftoverTries) {
        return ErrorStatus(error);
      }
      const Status cleared =
          failure == LockOpenFailure::kLeftoverFolder ? RemoveFolder() : RemoveFile(path_);
      if (!cleared.Ok() && !cleared.NotFound()) return cleared;
    }
  }

  // An empty folder goes; one that holds files is in the way for good: what
  // is in it may be somebody's.
  Status RemoveFolder() {
    bool ansi = false;
    const std::wstring name = LongPathOrAnsi(path_, &ansi);
    const bool removed = ansi ? RemoveDirectoryA(path_.c_str()) != 0
                              : !name.empty() && RemoveDirectoryW(name.c_str());
    if (removed) return Status();
    const DWORD error = GetLastError();
    if (error == ERROR_DIR_NOT_EMPTY)
      return Status::IOError("a folder that is not empty is in the way");
    return ErrorStatus(error);
  }

  // A held file that is read-only (a leftover that Wine let root open for
  // writing) is the holder's to change first.
  Status DeleteWhenClosed() {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file_.handle(), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
      FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
      basic.FileAttributes =
          (info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_HIDDEN;
      SetFileInformationByHandle(file_.handle(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO dispose = {TRUE};
    return SetFileInformationByHandle(file_.handle(), FileDispositionInfo, &dispose, sizeof dispose)
               ? Status()
               : LastError();
  }

  Status Lock() {
    OVERLAPPED from = {};  // byte 0
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(file_.handle(), flags, 0, 1, 0, &from)) return Status();
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION ? Busy() : ErrorStatus(error);
  }

  // Frees the lock's name while the lock is still held, by moving the file
  // to <lock>.released by its handle; closing deletes it there. Only a file
  // still so named moves. Windows itself lets nobody open a file marked for
  // deletion, so there nothing moves, nor need it: the name stays taken
  // until the last handle closes. Where the move fails (another run lets go
  // the same way this moment), the file is deleted where it is.
  void MoveAside() {
    try {
      if (SameFile(file_.handle(), path_))
        RenameByHandle(file_.handle(), path_ + ".released", true);
    } catch (const std::bad_alloc&) {
      // As where the move fails.
    }
  }

  std::string path_;
  const LastNtStatus& lastNtStatus_;
  Win32File file_;
  bool held_ = false;
};

// What the system knows of the file `path` leads to, through links: false
// when it cannot be opened to ask.
bool FileInformationOf(const std::string& path, BY_HANDLE_FILE_INFORMATION* file) {
  const std::wstring name = LongPath(path);
  if (name.empty()) return false;
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, file) != 0;
  CloseHandle(handle);
  return known;
}

uint64_t TwoWords(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// An open file that is a link (a reparse point opened as itself) is refused.
Status CheckNotLink(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION file;
  if (!GetFileInformationByHandle(handle, &file)) return LastError();
  return (file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Status::IOError("is a link")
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
    // DELETE, to put it in its target's place by its handle; nobody else may
    // delete or move it meanwhile.
    const DWORD access = GENERIC_WRITE | DELETE;
    if (!created->Open(path, access, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)) {
      return OpenFailure(path, GetLastError());
    }
    *file = std::move(created);
    return Status();
  }

  // The file a link leads to is described, as far as it opens; a link that
  // leads nowhere is nothing.
  Status Inspect(const std::string& path, FileInfo* info) override {
    *info = FileInfo();
    DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const Status status = LastError();
      return status.NotFound() ? Status() : status;
    }
    BY_HANDLE_FILE_INFORMATION file;
    if (FileInformationOf(path, &file)) {
      attributes = file.dwFileAttributes;
      info->id = std::to_string(file.dwVolumeSerialNumber) + ":" +
                 std::to_string(file.nFileIndexHigh) + ":" + std::to_string(file.nFileIndexLow);
      info->size = TwoWords(file.nFileSizeHigh, file.nFileSizeLow);
      info->writeTime =
          TwoWords(file.ftLastWriteTime.dwHighDateTime, file.ftLastWriteTime.dwLowDateTime);
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               ErrorStatus(GetLastError()).NotFound()) {
      return Status();
    }
    info->kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileInfo::Kind::kFolder
                                                         : FileInfo::Kind::kRegular;
    info->readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return Status();
  }

  Status ResolveLinks(const std::string& path, std::string* resolved) override {
    *resolved = path;
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return Status();
    }
    const HANDLE handle = CreateFileW(LongPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Status();  // a link that leads nowhere
    std::vector<wchar_t> buffer(32768);
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), size, FILE_NAME_NORMALIZED);
    const Status status = length > 0 && length < size ? Status() : LastError();
    CloseHandle(handle);
    if (status.Ok()) *resolved = WithoutLongPathPrefix(NarrowOf(buffer.data(), length));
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
    const DWORD attributes = AttributesOf(path);
    if (!status.Ok() || attributes == INVALID_FILE_ATTRIBUTES) return status;
    return OpenToProbe(path, DELETE, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    // Write-through makes the move itself durable before the call returns.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    // One that undoes a step when memory ran out (a backup put back) must
    // still happen: without memory for the long forms, the ANSI call.
    bool ansi = false;
    const std::wstring source = LongPathOrAnsi(from, &ansi);
    const std::wstring target = ansi || source.empty() ? std::wstring() : LongPathOrAnsi(to, &ansi);
    if (!ansi && target.empty()) return LastError();
    const bool moved = WhileHeld(IsHeldOrDenied, [&] {
      return ansi ? MoveFileExA(from.c_str(), to.c_str(), flags)
                  : MoveFileExW(source.c_str(), target.c_str(), flags);
    });
    return moved ? Status() : LastError();
  }

  Status Delete(const std::string& path) override { return RemoveFile(path); }

  // Default security: the folder's own, inherited from where it is made.
  Status CreateFolder(const std::string& path, int /*mode*/) override {
    const std::wstring wide = LongPath(path);
    return !wide.empty() && CreateDirectoryW(wide.c_str(), nullptr) ? Status() : LastError();
  }

  Status ListFolder(const std::string& folder,
                    const std::function<void(const std::string& name)>& visit) override {
    return FindEntries(folder, [&](const std::string& name, const WIN32_FIND_DATAW&) {
      visit(name);
      return Status();
    });
  }

  // What the folder's listing says of each entry; a link is asked of what
  // it leads to, and a folder of its identity.
  Status ListFolderInfo(
      const std::string& folder,
      const std::function<void(const std::string& name, const FileInfo& info)>& visit) override {
    const std::string base = folder.empty() || folder.back() == '\\' ? folder : folder + '\\';
    FileInfo info;
    return FindEntries(folder, [&](const std::string& name, const WIN32_FIND_DATAW& entry) {
      info = FileInfo();
      const DWORD attributes = entry.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const Status status = Inspect(base + name, &info);
        if (!status.Ok()) return Status::IOError(base + name, "could not be inspected", status);
      } else {
        info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileInfo::Kind::kFolder
                                                            : FileInfo::Kind::kRegular;
        info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        info.size = TwoWords(entry.nFileSizeHigh, entry.nFileSizeLow);
        info.writeTime =
            TwoWords(entry.ftLastWriteTime.dwHighDateTime, entry.ftLastWriteTime.dwLowDateTime);
        BY_HANDLE_FILE_INFORMATION file;
        if (info.kind == FileInfo::Kind::kFolder && FileInformationOf(base + name, &file)) {
          info.id = std::to_string(file.dwVolumeSerialNumber) + ":" +
                    std::to_string(file.nFileIndexHigh) + ":" + std::to_string(file.nFileIndexLow);
        }
      }
      visit(name, info);
      return Status();
    });
  }

  Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    auto taken = std::make_unique<Win32FileLock>(path, lastNtStatus_);
    const Status status = taken->Take();
    if (status.Ok()) *lock = std::move(taken);
    return status;
  }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

  Status FullPath(const std::string& path, std::string* full) override {
    const std::wstring wide = FullWidePath(path.empty() ? "." : path);
    if (wide.empty()) return LastError();
    *full = WithoutLongPathPrefix(NarrowOf(wide.data(), wide.size()));
    return Status();
  }

  char Separator() const override { return '\\'; }

 private:
  const LastNtStatus lastNtStatus_;

  // Calls `found` with each entry's name and what the listing says of it,
  // until it fails.
  static Status FindEntries(
      const std::string& folder,
      const std::function<Status(const std::string& name, const WIN32_FIND_DATAW& entry)>& found) {
    std::wstring pattern = LongPath(folder.empty() ? "." : folder);
    if (pattern.empty()) return LastError();
    pattern += pattern.back() == L'\\' ? L"*" : L"\\*";
    WIN32_FIND_DATAW entry;
    const HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE) return LastError();
    // Closed however the visits end, a failed allocation among them too.
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> find(first, FindClose);
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const Status status = found(NarrowOf(name.data(), name.size()), entry);
      if (!status.Ok()) return status;
    } while (FindNextFileW(find.get(), &entry));
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES ? Status() : ErrorStatus(error);
  }

  // Whether the security of `path` grants this process `access`, by the
  // system's access check against the process's own token. A security the
  // system cannot tell (a file system without one) denies nothing.
  static Status CheckAllowed(const std::string& path, DWORD access) {
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    const std::wstring name = LongPath(path);
    DWORD size = 0;
    GetFileSecurityW(name.c_str(), parts, nullptr, 0, &size);
    std::vector<char> security(size);
    HANDLE process = nullptr;
    HANDLE token = nullptr;
    const bool known =
        size > 0 && GetFileSecurityW(name.c_str(), parts, security.data(), size, &size) &&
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
    const std::wstring wide = WideOf(path);
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
      wchar_t* name = nullptr;
      const DWORD length =
          GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
      if (length == 0) return path;  // then the probe fails for the system's reason
      if (length < full.size()) {
        const size_t end = name != nullptr ? static_cast<size_t>(name - full.data()) : length;
        return NarrowOf(full.data(), end);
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

LockOpenFailure ClassifyLockOpenFailure(DWORD error, LONG ntStatus, DWORD attributes) {
  // An earlier build holds its lock file unshared.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return LockOpenFailure::kHeld;
  }
  if (error != ERROR_ACCESS_DENIED) return LockOpenFailure::kRefused;
  // The last holder's file, on its way out while others still have it open.
  if (ntStatus == kStatusDeletePending) return LockOpenFailure::kHeld;
  if (attributes == INVALID_FILE_ATTRIBUTES) return LockOpenFailure::kRefused;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return LockOpenFailure::kLeftoverFolder;
  // No holder makes its lock file read-only.
  if (attributes & FILE_ATTRIBUTE_READONLY) return LockOpenFailure::kLeftoverFile;
  return LockOpenFailure::kRefused;
}

// Never destroyed, like the other system objects the program reaches at exit.
FileOps& RealFileOps() {
  static base::NoDestructor<Win32FileOps> ops;
  return *ops;
}

}  // namespace files
