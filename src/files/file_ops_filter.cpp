#include "files/file_ops_filter.h"

#include <utility>

namespace files {
namespace {

class FilteredFile : public File {
 public:
  FilteredFile(std::unique_ptr<File> inner, FileOpsFilter& filter)
      : inner_(std::move(inner)), filter_(filter) {}

  Status Read(char* buffer, size_t size, size_t* count) override {
    const Status status = filter_.Check("Read");
    return status.Ok() ? inner_->Read(buffer, size, count) : status;
  }
  Status Write(const char* data, size_t size) override {
    const Status status = filter_.Check("Write");
    return status.Ok() ? inner_->Write(data, size) : status;
  }
  Status Sync() override {
    const Status status = filter_.Check("Sync");
    return status.Ok() ? inner_->Sync() : status;
  }
  Status Close() override {
    const Status status = filter_.Check("Close");
    const Status closed = inner_->Close();
    return status.Ok() ? closed : status;
  }
  Status Replace(const std::string& target) override {
    const Status status = filter_.Check("Replace");
    return status.Ok() ? inner_->Replace(target) : status;
  }

 private:
  std::unique_ptr<File> inner_;
  FileOpsFilter& filter_;
};

}  // namespace

Status FileOpsFilter::Wrap(Status status, std::unique_ptr<File>* file) {
  if (status.Ok()) *file = std::make_unique<FilteredFile>(std::move(*file), *this);
  return status;
}

Status FileOpsFilter::OpenForReading(const std::string& path, std::unique_ptr<File>* file) {
  const Status status = Check("OpenForReading");
  return status.Ok() ? Wrap(inner_.OpenForReading(path, file), file) : status;
}

Status FileOpsFilter::OpenOwnForReading(const std::string& path, std::unique_ptr<File>* file) {
  const Status status = Check("OpenOwnForReading");
  return status.Ok() ? Wrap(inner_.OpenOwnForReading(path, file), file) : status;
}

Status FileOpsFilter::CreateExclusive(const std::string& path, int mode,
                                      std::unique_ptr<File>* file) {
  const Status status = Check("CreateExclusive");
  return status.Ok() ? Wrap(inner_.CreateExclusive(path, mode, file), file) : status;
}

Status FileOpsFilter::Inspect(const std::string& path, FileInfo* info) {
  const Status status = Check("Inspect");
  return status.Ok() ? inner_.Inspect(path, info) : status;
}

Status FileOpsFilter::ResolveLinks(const std::string& path, std::string* resolved) {
  const Status status = Check("ResolveLinks");
  return status.Ok() ? inner_.ResolveLinks(path, resolved) : status;
}

Status FileOpsFilter::CheckWritable(const std::string& path) {
  const Status status = Check("CheckWritable");
  return status.Ok() ? inner_.CheckWritable(path) : status;
}

Status FileOpsFilter::Rename(const std::string& from, const std::string& to) {
  const Status status = Check("Rename");
  return status.Ok() ? inner_.Rename(from, to) : status;
}

Status FileOpsFilter::Delete(const std::string& path) {
  const Status status = Check("Delete");
  return status.Ok() ? inner_.Delete(path) : status;
}

Status FileOpsFilter::CreateFolder(const std::string& path, int mode) {
  const Status status = Check("CreateFolder");
  return status.Ok() ? inner_.CreateFolder(path, mode) : status;
}

Status FileOpsFilter::ListFolder(const std::string& folder,
                                 const std::function<void(const std::string& name)>& visit) {
  const Status status = Check("ListFolder");
  return status.Ok() ? inner_.ListFolder(folder, visit) : status;
}

Status FileOpsFilter::ListFolderInfo(
    const std::string& folder,
    const std::function<void(const std::string& name, const FileInfo& info)>& visit) {
  const Status status = Check("ListFolderInfo");
  return status.Ok() ? inner_.ListFolderInfo(folder, visit) : status;
}

Status FileOpsFilter::TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) {
  const Status status = Check("TryLock");
  return status.Ok() ? inner_.TryLock(path, lock) : status;
}

Status FileOpsFilter::FullPath(const std::string& path, std::string* full) {
  const Status status = Check("FullPath");
  return status.Ok() ? inner_.FullPath(path, full) : status;
}

}  // namespace files
