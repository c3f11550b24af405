#include "merge/memory_file_ops.h"

#include <algorithm>
#include <cstring>

namespace merge {
namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileOps::Entry> entry, size_t readLimit)
      : entry_(std::move(entry)), readLimit_(readLimit) {}

  long Read(char* buffer, size_t size) override {
    size_t count = std::min(size, entry_->bytes.size() - offset_);
    if (readLimit_ != 0) count = std::min(count, readLimit_);
    std::memcpy(buffer, entry_->bytes.data() + offset_, count);
    offset_ += count;
    return static_cast<long>(count);
  }

  bool Write(const char* data, size_t size) override {
    entry_->bytes.append(data, size);
    return true;
  }

  bool Sync() override { return true; }
  bool Close() override { return true; }

 private:
  std::shared_ptr<MemoryFileOps::Entry> entry_;
  size_t readLimit_;
  size_t offset_ = 0;
};

}  // namespace

void MemoryFileOps::Put(const std::string& path, std::string bytes, bool readOnly) {
  files_[path] = std::make_shared<Entry>(Entry{std::move(bytes), readOnly});
}

std::string MemoryFileOps::Get(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::string() : found->second->bytes;
}

std::unique_ptr<File> MemoryFileOps::CreateForWriting(const std::string& path) {
  const auto found = files_.find(path);
  if (path.empty() || (found != files_.end() && found->second->readOnly)) return nullptr;
  Put(path, std::string());
  return std::make_unique<MemoryFile>(files_[path], 0);
}

std::unique_ptr<File> MemoryFileOps::OpenForReading(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end()) return nullptr;
  return std::make_unique<MemoryFile>(found->second, readLimit_);
}

bool MemoryFileOps::IsWritable(const std::string& path) {
  const auto found = files_.find(path);
  return found != files_.end() && !found->second->readOnly;
}

bool MemoryFileOps::Replace(const std::string& from, const std::string& to) {
  const auto found = files_.find(from);
  if (found == files_.end()) return false;
  files_[to] = found->second;
  files_.erase(from);
  return true;
}

bool MemoryFileOps::Delete(const std::string& path) { return files_.erase(path) != 0; }

}  // namespace merge
