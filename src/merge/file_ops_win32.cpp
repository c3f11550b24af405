// File operations on Windows: handles from CreateFileA, no buffering of their
// own (the merge buffers in large blocks), FlushFileBuffers for durability
// and MoveFileExA for the atomic replace.
#include <windows.h>

#include "merge/file_ops.h"

namespace merge {
namespace {

// Shared for reading and writing, as other programs may look at the files
// while the merge runs.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

class Win32File : public File {
 public:
  Win32File(HANDLE handle, DWORD* lastError) : handle_(handle), lastError_(lastError) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  long Read(char* buffer, size_t size) override {
    DWORD count = 0;
    const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(handle_, buffer, ask, &count, nullptr)) {
      *lastError_ = GetLastError();
      return -1;
    }
    return static_cast<long>(count);
  }

  bool Write(const char* data, size_t size) override {
    while (size > 0) {
      DWORD count = 0;
      const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      if (!WriteFile(handle_, data, ask, &count, nullptr)) return RecordError();
      if (count == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return RecordError();
      }
      data += count;
      size -= count;
    }
    return true;
  }

  bool Sync() override { return FlushFileBuffers(handle_) || RecordError(); }

  bool Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) || RecordError();
  }

 private:
  // Keeps the error for LastErrorText(); returns false (the call failed).
  bool RecordError() {
    *lastError_ = GetLastError();
    return false;
  }

  HANDLE handle_;
  DWORD* lastError_;
};

class Win32FileOps : public FileOps {
 public:
  std::unique_ptr<File> CreateForWriting(const std::string& path) override {
    return OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS);
  }

  std::unique_ptr<File> OpenForReading(const std::string& path) override {
    return OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  }

  bool IsWritable(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return RecordError();
    if (attributes & FILE_ATTRIBUTE_READONLY) return RecordError(ERROR_ACCESS_DENIED);
    return true;
  }

  bool Replace(const std::string& from, const std::string& to) override {
    // The data of `from` was flushed before; write-through makes the move
    // itself durable before the call returns.
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           RecordError();
  }

  bool Delete(const std::string& path) override {
    return DeleteFileA(path.c_str()) || RecordError();
  }

  std::string LastErrorText() override {
    char text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error_, 0, text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == '.' || result.back() == ' ')) {
      result.pop_back();
    }
    return result.empty() ? "error " + std::to_string(error_) : result;
  }

 private:
  std::unique_ptr<File> OpenFile(const std::string& path, DWORD access, DWORD disposition) {
    if (path.empty()) {  // an empty path is a file that cannot be opened
      RecordError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    const HANDLE handle = CreateFileA(path.c_str(), access, kShareMode, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      RecordError();
      return nullptr;
    }
    return std::make_unique<Win32File>(handle, &error_);
  }

  bool RecordError(DWORD error = GetLastError()) {
    error_ = error;
    return false;
  }

  DWORD error_ = 0;
};

}  // namespace

FileOps& RealFileOps() {
  static Win32FileOps ops;
  return ops;
}

}  // namespace merge
