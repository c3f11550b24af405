#include "files/memory_file_ops.h"

#include <algorithm>
#include <cstring>

namespace files {
namespace {

const Status kNotFound = Status::NotFound("no such file");

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileOps::Entry> entry, size_t readLimit)
      : entry_(std::move(entry)), readLimit_(readLimit) {}

  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = std::min(size, entry_->bytes.size() - offset_);
    if (readLimit_ != 0) *count = std::min(*count, readLimit_);
    std::memcpy(buffer, entry_->bytes.data() + offset_, *count);
    offset_ += *count;
    return Status();
  }

  Status Write(const char* data, size_t size) override {
    entry_->bytes.append(data, size);
    ++entry_->writes;
    return Status();
  }

  Status Sync() override { return Status(); }
  Status Close() override { return Status(); }

 private:
  std::shared_ptr<MemoryFileOps::Entry> entry_;
  size_t readLimit_;
  size_t offset_ = 0;
};

class MemoryLock : public FileLock {
 public:
  MemoryLock(std::set<std::string>& locks, std::string path)
      : locks_(locks), path_(std::move(path)) {}
  ~MemoryLock() override { locks_.erase(path_); }

 private:
  std::set<std::string>& locks_;
  std::string path_;
};

}  // namespace

void MemoryFileOps::Put(const std::string& path, std::string bytes, bool readOnly) {
  files_[path] = std::make_shared<Entry>(Entry{std::move(bytes), readOnly, ++lastSerial_, 0});
}

std::string MemoryFileOps::Get(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::string() : found->second->bytes;
}

Status MemoryFileOps::OpenForReading(const std::string& path, std::unique_ptr<File>* file) {
  const auto found = files_.find(path);
  if (found == files_.end()) return kNotFound;
  *file = std::make_unique<MemoryFile>(found->second, readLimit_);
  return Status();
}

Status MemoryFileOps::CreateExclusive(const std::string& path, int /*mode*/,
                                      std::unique_ptr<File>* file) {
  if (path.empty()) return kNotFound;
  if (Exists(path)) return Status::Failed("file exists");
  Put(path, std::string());
  *file = std::make_unique<MemoryFile>(files_[path], 0);
  return Status();
}

Status MemoryFileOps::Inspect(const std::string& path, FileInfo* info) {
  *info = FileInfo();
  const auto found = files_.find(path);
  if (found == files_.end()) return Status();
  info->kind = FileInfo::Kind::kRegular;
  info->readOnly = found->second->readOnly;
  info->version =
      std::to_string(found->second->serial) + ":" + std::to_string(found->second->writes);
  return Status();
}

Status MemoryFileOps::ResolveLinks(const std::string& path, std::string* resolved) {
  *resolved = path;
  return Status();
}

Status MemoryFileOps::Replace(const std::string& from, const std::string& to) {
  const auto found = files_.find(from);
  if (found == files_.end()) return kNotFound;
  files_[to] = found->second;
  files_.erase(from);
  return Status();
}

Status MemoryFileOps::Delete(const std::string& path) {
  return files_.erase(path) != 0 ? Status() : kNotFound;
}

Status MemoryFileOps::TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) {
  if (!locks_.insert(path).second) return Status::Busy("held by another program");
  *lock = std::make_unique<MemoryLock>(locks_, path);
  return Status();
}

}  // namespace files
