// A FileOps that passes every call, and every call on the files and locks it
// hands out, through to another, asking Check() first: a failure from there
// becomes that call's result instead. The fault-injecting test double and
// cfgmerge's interruption by a signal are both such filters.
#pragma once

#include <memory>
#include <string>

#include "files/file_ops.h"

namespace files {

class FileOpsFilter : public FileOps {
 public:
  explicit FileOpsFilter(FileOps& inner) : inner_(inner) {}

  // Asked before each call, by its name ("CreateExclusive", "Read", ...).
  // Anything but success is returned in the call's place; a Close still
  // releases the file, as a failed close does.
  virtual Status Check(const char* call) = 0;

  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override;
  Status OpenOwnForReading(const std::string& path, std::unique_ptr<File>* file) override;
  Status CreateExclusive(const std::string& path, int mode, std::unique_ptr<File>* file) override;
  Status Inspect(const std::string& path, FileInfo* info) override;
  Status ResolveLinks(const std::string& path, std::string* resolved) override;
  Status CheckWritable(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Delete(const std::string& path) override;
  Status CreateFolder(const std::string& path, int mode) override;
  Status ListFolder(const std::string& folder,
                    const std::function<void(const std::string& name)>& visit) override;
  Status ListFolderInfo(
      const std::string& folder,
      const std::function<void(const std::string& name, const FileInfo& info)>& visit) override;
  Status TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override;
  void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
  Status FullPath(const std::string& path, std::string* full) override;
  char Separator() const override { return inner_.Separator(); }

 private:
  Status Wrap(Status status, std::unique_ptr<File>* file);

  FileOps& inner_;
};

}  // namespace files
