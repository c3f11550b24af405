#include "settings/file_registry.h"

#include <utility>

#include "files/path.h"

namespace settings {
namespace {

const char kRoot[] = "HKEY_CURRENT_USER";

// Holds the store's lock until the change ends, also by an exception (a
// failed allocation while the file is parsed or written).
class HeldLock {
 public:
  HeldLock(StoreFiles& files, int lock) : files_(files), lock_(lock) {}
  ~HeldLock() { files_.Unlock(lock_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  StoreFiles& files_;
  int lock_;
};

// A subkey as the Win32 calls take it: parts separated by single
// backslashes, none of them holding a character the file cannot keep.
bool ValidSubkey(const std::string& subkey) {
  if (subkey.empty()) return true;
  if (subkey.front() == '\\' || subkey.back() == '\\') return false;
  return subkey.find("\\\\") == std::string::npos && RegFile::WritableName(subkey);
}

}  // namespace

FileRegistry::FileRegistry(std::function<std::string()> path, StoreFiles& files)
    : path_(std::move(path)), files_(files) {}

// The file at `path` as it is now: the snapshot while the file keeps its
// version, else the file read and parsed afresh. The old snapshot goes
// before the read, so that two copies of a large file are never held.
FileRegistry::Snapshot& FileRegistry::Current(const std::string& path) {
  if (snapshot_.path == path && snapshot_.version.Same(files_.Version(path))) return snapshot_;
  snapshot_ = Snapshot();
  snapshot_.path = path;
  FileVersion version;
  std::string text;
  switch (files_.Read(path, &text, &version)) {
    case StoreFiles::ReadResult::Missing:
      snapshot_.load = Load::Missing;
      break;
    case StoreFiles::ReadResult::Failed:
      snapshot_.load = Load::Unreadable;
      return snapshot_;  // tried again at the next call
    case StoreFiles::ReadResult::Ok: {
      std::string error;
      snapshot_.load = snapshot_.file.Parse(text, &error) ? Load::Ok : Load::Unreadable;
      break;
    }
  }
  // Only a whole snapshot gets its version: one left half made by an
  // exception matches nothing.
  snapshot_.version = std::move(version);
  return snapshot_;
}

// Applies `change` to the file as it is now and writes the result back, all
// under the lock. Nothing is written when the file cannot be read or parsed
// or when `change` leaves it as it was.
bool FileRegistry::Change(const std::function<bool(RegFile&)>& change) {
  const std::string path = path_();
  if (path.empty() || !files_.MakeDirectories(files::FolderOf(path))) return false;
  int lock = -1;
  if (!files_.Lock(path + ".lock", &lock)) return false;
  const HeldLock held(files_, lock);
  Snapshot& current = Current(path);
  if (current.load == Load::Unreadable) return false;
  // From here until the file is written the snapshot may differ from it.
  FileVersion before = std::move(current.version);
  current.version = FileVersion();
  if (!change(current.file)) {
    current.version = std::move(before);
    return true;
  }
  FileVersion written;
  if (!files_.Replace(path, current.file.Write(), &written)) return false;
  current.load = Load::Ok;
  current.version = std::move(written);
  return true;
}

bool FileRegistry::ChildPath(KeyHandle parent, const std::string& subkey, std::string* path) const {
  std::string base = kRoot;
  if (parent != kCurrentUser) {
    auto handle = handles_.find(parent);
    if (handle == handles_.end()) return false;
    base = handle->second;
  }
  if (!ValidSubkey(subkey)) return false;
  *path = subkey.empty() ? base : base + "\\" + subkey;
  return true;
}

KeyHandle FileRegistry::NewHandle(const std::string& path) {
  KeyHandle handle = nextHandle_;
  nextHandle_ += 4;
  // In one step: a copy that fails for want of memory leaves no handle behind.
  handles_.emplace(handle, path);
  return handle;
}

bool FileRegistry::CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  std::string path;
  if (!ChildPath(parent, subkey, &path)) return false;
  bool created = Change([&](RegFile& file) {
    if (path == kRoot || file.HasKey(path)) return false;
    file.AddKey(path);
    return true;
  });
  if (!created) return false;
  *key = NewHandle(path);
  return true;
}

// A file that cannot be read cannot tell that the key is absent: the key
// opens, and the query that follows reports the failure.
bool FileRegistry::OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  std::string path;
  if (!ChildPath(parent, subkey, &path)) return false;
  const Snapshot& current = Current(path_());
  const Load load = current.load;
  bool exists =
      path == kRoot || load == Load::Unreadable || (load == Load::Ok && current.file.HasKey(path));
  if (!exists) return false;
  *key = NewHandle(path);
  return true;
}

bool FileRegistry::SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                            const std::string& data) {
  auto handle = handles_.find(key);
  if (handle == handles_.end() || !RegFile::WritableName(name)) return false;
  const std::string path = handle->second;
  return Change([&](RegFile& file) {
    const RegFile::Value value{type, data};
    const RegFile::Value* old = file.Find(path, name);
    if (old != nullptr && *old == value) return false;
    file.Set(path, name, value);
    return true;
  });
}

QueryResult FileRegistry::QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                                     std::uint32_t* size, std::string* data) {
  auto handle = handles_.find(key);
  if (handle == handles_.end()) return QueryResult::Failed;
  const Snapshot& current = Current(path_());
  if (current.load == Load::Unreadable) return QueryResult::Failed;
  const RegFile::Value* value =
      current.load == Load::Ok ? current.file.Find(handle->second, name) : nullptr;
  if (value == nullptr) return QueryResult::NotFound;
  // As Win32: data that does not fit the caller's room fails the read.
  if (data && size && value->data.size() > *size) return QueryResult::Failed;
  if (type) *type = value->type;
  if (size) *size = static_cast<std::uint32_t>(value->data.size());
  if (data) *data = value->data;
  return QueryResult::Ok;
}

void FileRegistry::CloseKey(KeyHandle key) { handles_.erase(key); }

}  // namespace settings
