#include "files/testing/memory_file_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/path.h"

namespace files {
namespace {

const Status kNotFound = Status::NotFound("no such file");

using Files = std::map<std::string, std::shared_ptr<MemoryFileOps::Entry>>;

// "a" and "a/" name the same folder; "" is the current one.
std::string FolderPrefix(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

class MemoryFile : public File {
 public:
  MemoryFile(Files& files, std::string path, size_t readLimit, uint64_t* clock)
      : files_(files),
        path_(std::move(path)),
        entry_(files_[path_]),
        readLimit_(readLimit),
        clock_(clock) {}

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
    entry_->writeTime = *clock_ += MemoryFileOps::kSecond;
    return Status();
  }

  Status Sync() override { return Status(); }
  Status Close() override { return Status(); }

  Status Replace(const std::string& target) override {
    const auto named = files_.find(path_);
    if (named == files_.end() || named->second != entry_) {
      return Status::NotFound(path_ + " was removed or replaced by another program");
    }
    files_[target] = entry_;
    files_.erase(path_);
    return Status();
  }

 private:
  Files& files_;
  std::string path_;
  std::shared_ptr<MemoryFileOps::Entry> entry_;
  size_t readLimit_;
  uint64_t* clock_;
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
  clock_ += kSecond;
  files_[path] =
      std::make_shared<Entry>(Entry{std::move(bytes), readOnly, ++lastSerial_, 0, clock_});
}

void MemoryFileOps::SetWriteTime(const std::string& path, uint64_t writeTime) {
  const auto found = files_.find(path);
  if (found != files_.end()) found->second->writeTime = writeTime;
}

std::string MemoryFileOps::Get(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::string() : found->second->bytes;
}

Status MemoryFileOps::OpenForReading(const std::string& path, std::unique_ptr<File>* file) {
  const auto found = files_.find(path);
  if (found == files_.end()) return kNotFound;
  *file = std::make_unique<MemoryFile>(files_, path, readLimit_, &clock_);
  return Status();
}

Status MemoryFileOps::CreateExclusive(const std::string& path, int /*mode*/,
                                      std::unique_ptr<File>* file) {
  if (path.empty()) return kNotFound;
  if (Exists(path)) return Status::IOError("file exists");
  Put(path, std::string());
  *file = std::make_unique<MemoryFile>(files_, path, 0, &clock_);
  return Status();
}

bool MemoryFileOps::IsFolder(const std::string& path) const {
  const std::string prefix = FolderPrefix(path);
  const auto next = files_.lower_bound(prefix);
  return next != files_.end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

Status MemoryFileOps::Inspect(const std::string& path, FileInfo* info) {
  *info = FileInfo();
  const auto found = files_.find(path);
  if (found == files_.end()) {
    if (!path.empty() && IsFolder(path)) info->kind = FileInfo::Kind::kFolder;
    return Status();
  }
  info->kind = FileInfo::Kind::kRegular;
  info->readOnly = found->second->readOnly;
  // The entry moves with a replace, as a file's identity moves with a rename.
  info->id = std::to_string(reinterpret_cast<uintptr_t>(found->second.get()));
  info->version =
      std::to_string(found->second->serial) + ":" + std::to_string(found->second->writes);
  info->size = found->second->bytes.size();
  info->writeTime = found->second->writeTime;
  return Status();
}

Status MemoryFileOps::FullPath(const std::string& path, std::string* full) {
  *full = FullPathFrom("/", path);
  return Status();
}

Status MemoryFileOps::ResolveLinks(const std::string& path, std::string* resolved) {
  *resolved = path;
  return Status();
}

Status MemoryFileOps::Rename(const std::string& from, const std::string& to) {
  const auto found = files_.find(from);
  if (found == files_.end()) return kNotFound;
  files_[to] = found->second;
  files_.erase(from);
  return Status();
}

Status MemoryFileOps::Delete(const std::string& path) {
  return files_.erase(path) != 0 ? Status() : kNotFound;
}

Status MemoryFileOps::CreateFolder(const std::string& path, int /*mode*/) {
  if (path.empty()) return kNotFound;
  return Exists(path) || IsFolder(path) ? Status::IOError("file exists") : Status();
}

// The map is in order, so the files of one entry of the folder follow each
// other: each entry is named once.
Status MemoryFileOps::ListFolder(const std::string& folder,
                                 const std::function<void(const std::string& name)>& visit) {
  if (!folder.empty() && !IsFolder(folder)) return kNotFound;
  const std::string prefix = FolderPrefix(folder);
  std::string last;
  for (auto at = files_.lower_bound(prefix);
       at != files_.end() && at->first.compare(0, prefix.size(), prefix) == 0; ++at) {
    const std::string rest = at->first.substr(prefix.size());
    std::string name = rest.substr(0, rest.find('/'));
    if (name == last) continue;
    visit(name);
    last = std::move(name);
  }
  return Status();
}

Status MemoryFileOps::TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) {
  if (!locks_.insert(path).second) return Status::Busy("held by another program");
  *lock = std::make_unique<MemoryLock>(locks_, path);
  return Status();
}

}  // namespace files
